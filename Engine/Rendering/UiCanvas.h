#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {

class Camera;

// The root of a UI: draws the UiImages of its object and descendants, in hierarchy order,
// with the picture's pixels as layout units (origin bottom left).
//
// With a camera it is a backdrop: the images are drawn into that camera's target right after
// the camera clears it and before the scene, so they sit behind everything the camera sees and
// are part of the picture the camera hands on. Without one it is drawn over the screen after
// all cameras.
class UiCanvas : public Component {
public:
    explicit UiCanvas(SceneObject& owner);
    ~UiCanvas() override;

    Camera* WorldCamera() const { return camera_.Get(); }
    void SetWorldCamera(Ref<Camera> camera) { camera_ = std::move(camera); }

    // Settings: worldCamera (the name of the object carrying the camera).
    void Deserialize(const SceneSettings& settings) override;

private:
    Ref<Camera> camera_;
};

} // namespace Engine
