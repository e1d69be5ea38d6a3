#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

#include <memory>

namespace Engine {

class RenderTexture;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// Renders the visible renderers into its target texture, or onto the screen without one.
//
// View convention (left-handed, Y up): the camera looks along its transform's +Z with +Y up
// and +X to the right of the picture. The projection maps view +Z into the screen (depth grows
// with z), and front faces are counter-clockwise on screen. A triangle the importer converted
// from glTF by negating z keeps its index order: glTF's counter-clockwise front seen from +z
// becomes counter-clockwise seen from -z here, which is where the reflected viewer stands.
class Camera : public Component {
public:
    explicit Camera(SceneObject& owner);
    ~Camera() override;

    // Vertical field of view in degrees.
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float NearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float FarClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }
    CameraClearFlags ClearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    // Written as given (the picture's encoding), alpha included.
    const Vector4& BackgroundColor() const { return background_; }
    void SetBackgroundColor(const Vector4& color) { background_ = color; }
    // Cameras render in ascending depth.
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }

    const std::shared_ptr<RenderTexture>& TargetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { target_ = std::move(target); }

    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix(float aspect) const;

    // Settings: fieldOfView, nearClipPlane, farClipPlane, depth, backgroundColor [r,g,b,a],
    // clearFlags ("SolidColor", "Depth", "Nothing").
    void Deserialize(const SceneSettings& settings) override;

private:
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    Vector4 background_{0.0f, 0.0f, 0.0f, 0.0f};
    float depth_ = 0.0f;
    std::shared_ptr<RenderTexture> target_;
};

} // namespace Engine
