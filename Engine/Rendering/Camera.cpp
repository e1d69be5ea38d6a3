/*
 * Keeps a camera listed with its runtime while it exists, builds its view and projection matrices,
 * and reads its settings from scene data. The constructor enters the camera in the runtime's
 * render lists and the destructor takes it out again, so the list keeps no pointer to a destroyed
 * camera.
 */
#include "Engine/Rendering/Camera.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Detail/RenderLists.h"
#include "Engine/Rendering/RenderTexture.h"

#include <glm/ext/matrix_clip_space.hpp>

namespace Engine {

Camera::Camera(SceneObject& owner) : Component(owner) { Detail::RenderLists::Of(GetRuntime()).cameras.push_back(this); }

Camera::~Camera() { Detail::RenderLists::Remove(Detail::RenderLists::Of(GetRuntime()).cameras, this); }

Matrix4 Camera::ViewMatrix() const {
    // Scale does not reach the view: only position and rotation place the eye.
    const Transform& t = GetTransform();
    // The inverse turns eye-to-world into world-to-eye: an unrotated eye at (0, 0, -5) sees the
    // world origin at z = 5.
    return glm::inverse(Math::TRS(t.Position(), t.Rotation(), Vector3(1.0f)));
}

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspectiveLH_NO(fieldOfView_ * Math::Deg2Rad, aspect, near_, far_);
}

void Camera::Deserialize(const SceneSettings& s) {
    s.Read("fieldOfView", fieldOfView_);
    s.Read("nearClipPlane", near_);
    s.Read("farClipPlane", far_);
    s.Read("depth", depth_);
    // Three numbers get alpha 1; a value of another shape is logged and the current colour stays.
    if (auto c = s.Get("backgroundColor")) {
        if (c->IsArray() && (c->Size() == 3 || c->Size() == 4))
            background_ = Vector4(c->At(0).AsFloat(), c->At(1).AsFloat(), c->At(2).AsFloat(),
                                  c->Size() == 4 ? c->At(3).AsFloat() : 1.0f);
        else Log::Warning("Camera: backgroundColor must be [r, g, b] or [r, g, b, a]");
    }
    // A string still empty after the read keeps the current flags silently.
    std::string flags;
    s.Read("clearFlags", flags);
    if (flags == "SolidColor") clearFlags_ = CameraClearFlags::SolidColor;
    else if (flags == "Depth") clearFlags_ = CameraClearFlags::Depth;
    else if (flags == "Nothing") clearFlags_ = CameraClearFlags::Nothing;
    else if (!flags.empty()) Log::Warning("Camera: unknown clearFlags " + flags);
}

} // namespace Engine
