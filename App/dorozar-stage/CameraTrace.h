#pragma once

#include "Engine/Core/Ref.h"
#include "Trace.h"

namespace Engine {
class Camera;
}

// "camera": the world position and rotation and the vertical field of view (degrees) of the
// camera that renders the handed-over picture, {"position":[x,y,z],"rotation":[x,y,z,w],"fov":F};
// null when the scene has none.
class CameraTrace : public Trace {
public:
    void Attach(Host::Stage& stage) override;
    std::string FrameLine(std::int64_t frame) override;

private:
    Engine::Ref<Engine::Camera> camera_;
};
