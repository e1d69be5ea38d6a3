#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

namespace Engine {

// The scene's directional light: it travels along its transform's +Z. The ambient term lifts
// the shaded side. Without any light the camera's view direction serves as the light's, so
// the subject is lit from the front.
class Light : public Component {
public:
    explicit Light(SceneObject& owner);
    ~Light() override;

    // Linear colours.
    const Vector3& Color() const { return color_; }
    void SetColor(const Vector3& color) { color_ = color; }
    float Intensity() const { return intensity_; }
    void SetIntensity(float intensity) { intensity_ = intensity; }
    const Vector3& AmbientColor() const { return ambient_; }
    void SetAmbientColor(const Vector3& ambient) { ambient_ = ambient; }

    Vector3 Direction() const;

    // Settings: color [r,g,b], intensity, ambientColor [r,g,b].
    void Deserialize(const SceneSettings& settings) override;

private:
    Vector3 color_{1.0f};
    float intensity_ = 1.0f;
    Vector3 ambient_{0.25f};
};

} // namespace Engine
