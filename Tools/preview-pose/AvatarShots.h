#pragma once

#include "Canvas.h"

#include <filesystem>
#include <memory>

namespace Engine {
class Animator;
}

namespace PreviewPose {

// A VRM avatar imported into a headless runtime with two cameras, one in front of it and one
// at its right side, for pictures of what the renderer makes of a pose.
class AvatarShots {
public:
    // Throws std::runtime_error when the device, the file or the import fails.
    // `distance`: of the cameras from the avatar, in metres.
    AvatarShots(const std::filesystem::path& vrm, int width, int height, float distance = 4.6f);
    ~AvatarShots();
    AvatarShots(const AvatarShots&) = delete;
    AvatarShots& operator=(const AvatarShots&) = delete;

    Engine::Animator& Animator();
    // Renders the current pose (after LateUpdate, as the stage does) from the front and the side.
    void Shoot(Canvas& front, Canvas& side);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace PreviewPose
