#pragma once

#include "HandAvatar.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Math/Types.h"
#include "Host/RecordingBridge.h"

#include <filesystem>
#include <string>
#include <vector>

class CameraPositionController;
namespace DorozarIvazAvatar {
class AvatarComponentProvider;
}
namespace Engine {
class Camera;
}
namespace Vrm {
class Blinker;
}

// A head rotation message carrying q; reads back as the same floats.
std::string HeadRotationJson(const Engine::Quaternion& q);

// The stage scene with every avatar component, the animation system and a recording host,
// without the renderer: frames run at a fixed 1/30 s step.
class PuppetStage {
public:
    static constexpr float step = 1.0f / 30.0f;

    PuppetStage();
    PuppetStage(const PuppetStage&) = delete;
    PuppetStage& operator=(const PuppetStage&) = delete;

    // Delivered at the start of the next frame, as from the host.
    void Queue(const std::string& object, const std::string& method, const std::string& text = "");
    // Delivered now, between frames.
    void Send(const std::string& object, const std::string& method, const std::string& text = "");
    void Frames(int count = 1);

    // Builds an avatar and registers it (the stage's listeners run inside).
    HandAvatar Load(const HandAvatarOptions& options = {});
    // Loads a VRM file the way the host does (LoadVRMFromPath) and runs frames until the host
    // hears of the outcome. Needs a current graphics device. The failure, or empty on success.
    std::string LoadFile(const std::filesystem::path& path);

    DorozarIvazAvatar::AvatarComponentProvider& Registry() const;
    CameraPositionController& CameraController() const;
    Engine::Camera& Camera() const;
    // The automatic blinker on the avatar object, nullptr when there is none.
    Vrm::Blinker* Blinker() const;
    std::vector<std::string> StartedAnimations() const;

    Host::RecordingBridge bridge;
    Engine::Runtime runtime;

private:
};
