#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

namespace Engine {

// The scene's directional light: it travels along its transform's +Z. The ambient term lifts
// the shaded side; it runs from a sky colour straight above to a ground colour straight below
// (both the ambient colour unless set apart). Without any light the camera's view direction
// serves as the light's, so the subject is lit from the front.
class Light : public Component {
public:
    explicit Light(SceneObject& owner);
    ~Light() override;

    // Linear colours.
    const Vector3& Color() const { return color_; }
    void SetColor(const Vector3& color) { color_ = color; }
    float Intensity() const { return intensity_; }
    void SetIntensity(float intensity) { intensity_ = intensity; }
    // The average of sky and ground; setting it sets both.
    Vector3 AmbientColor() const { return 0.5f * (ambientSky_ + ambientGround_); }
    void SetAmbientColor(const Vector3& ambient) { ambientSky_ = ambientGround_ = ambient; }
    const Vector3& AmbientSkyColor() const { return ambientSky_; }
    const Vector3& AmbientGroundColor() const { return ambientGround_; }
    void SetAmbientGradient(const Vector3& sky, const Vector3& ground) {
        ambientSky_ = sky;
        ambientGround_ = ground;
    }

    Vector3 Direction() const;

    // Settings: color [r,g,b], intensity, ambientColor [r,g,b], and ambientSkyColor and
    // ambientGroundColor [r,g,b], each of which overrides ambientColor on its side.
    void Deserialize(const SceneSettings& settings) override;

private:
    Vector3 color_{1.0f};
    float intensity_ = 1.0f;
    Vector3 ambientSky_{0.25f};
    Vector3 ambientGround_{0.25f};
};

} // namespace Engine
