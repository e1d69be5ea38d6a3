#pragma once

#include "Host/RecordingBridge.h"
#include "Host/Stage.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class MainCameraScript;
namespace DorozarIvazAvatar {
class AvatarComponentProvider;
class AvatarLoader;
} // namespace DorozarIvazAvatar
namespace Engine {
class Screen;
class Transform;
} // namespace Engine

// The real stage (the stage scene, headless rendering, every engine system) with a recording
// host. Frames run at a fixed step unless told otherwise.
class StageRig {
public:
    static constexpr float step = 1.0f / 30.0f;

    StageRig();
    ~StageRig();
    StageRig(const StageRig&) = delete;
    StageRig& operator=(const StageRig&) = delete;

    static std::filesystem::path SampleAvatar();
    static std::filesystem::path Godette();

    Engine::Runtime& Runtime() { return stage.GetRuntime(); }
    Engine::Screen& Screen();
    // Delivered at the start of the next frame, as from the host.
    void Queue(const std::string& object, const std::string& method, const std::string& text = "");
    void Frames(int count = 1, float delta = step);

    // Runs frames, each with a short pause (the importer works on threads in real time), until
    // `done()` holds before a frame; false when the time limit for a wait passed first.
    bool RunUntil(const std::function<bool()>& done);
    // Calls that answer a file load (loaded or failed, plain or encrypted).
    std::size_t LoadAnswers() const;
    // Runs frames until the host holds `count` load answers in all; false when the time ran out.
    bool WaitForLoadAnswers(std::size_t count);
    // Runs frames until the loader has read and parsed every file it was asked for (a file that
    // fails there gets no answer); false when the time ran out.
    bool WaitForFileReads();
    // LoadVRMFromPath and the frames until its answer; the answer's method name ("" when none came).
    std::string LoadFile(const std::filesystem::path& path);

    // The string arguments of every call of that method, in order.
    std::vector<std::string> StringArgs(const std::string& method) const;

    DorozarIvazAvatar::AvatarComponentProvider& Registry();
    DorozarIvazAvatar::AvatarLoader& Loader();
    MainCameraScript& CameraScript();
    // Every bone the current avatar's spring-bone groups move: each root and its descendants.
    std::vector<Engine::Transform*> SpringBones();
    // The device's head rotation as the host sends it: a turn about the vertical axis.
    void QueueHeadYaw(float degrees);

    Host::RecordingBridge bridge;
    Host::Stage stage;
};

// A fresh folder, removed again at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
