/*
 * Loads the stage scene into a runtime with a recording bridge as its host and steps it by hand,
 * so simulated time passes only when a caller runs frames. Messages go in by object and method
 * name, and what the scene told the host is read back from the bridge. Load hands a built avatar
 * straight to the registry and runs no frame itself, while LoadFile takes the message route and
 * must run frames until an answer is recorded. Components are looked up again on each access, so
 * an avatar change leaves no stale pointer here.
 */
#include "PuppetStage.h"

#include "Engine/Animation/AnimationSystem.h"
#include "Engine/Json/JsonMapper.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/RenderingComponents.h"
#include "Scripts/CameraPositionController.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/Infrastructure/NumberCulture.h"
#include "Scripts/SerializableData/SerializableQuaternion.h"
#include "Scripts/StageComponents.h"
#include "Vrm/Blinker.h"

#include <chrono>
#include <stdexcept>
#include <thread>

// The fields go out as x, y, z, w although the Quaternion constructor takes w first: Quaternion(1,
// 0, 0, 0), no rotation, becomes x 0, y 0, z 0, w 1.
std::string HeadRotationJson(const Engine::Quaternion& q) {
    return Engine::JsonMapper::ToJson(SerializableData::SerializableQuaternion{q.x, q.y, q.z, q.w});
}

PuppetStage::PuppetStage() {
    NumberCulture::Of(runtime).SetFormat(NumberFormat::Invariant());
    // The runtime gets a plain pointer. bridge is declared before runtime in the class and so is
    // destroyed after it; keep that order.
    runtime.SetHostInterop(&bridge);
    Engine::RegisterRenderingComponents(runtime.Registry());
    RegisterStageComponents(runtime);
    Engine::AnimationSystem::Install(runtime);
    runtime.LoadScene(runtime.AssetsDir() / "Scenes" / "Stage.json");
    // The framing depends on the field of view; a camera the scene does not bring is added so
    // the controller finds it when it starts.
    Engine::SceneObject* camera = runtime.Find("MainCamera");
    if (!camera) throw std::runtime_error("the stage scene has no MainCamera");
    if (!camera->GetComponent<Engine::Camera>()) camera->AddComponent<Engine::Camera>();
}

void PuppetStage::Queue(const std::string& object, const std::string& method, const std::string& text) {
    runtime.QueueMessage(object, method, text);
}

void PuppetStage::Send(const std::string& object, const std::string& method, const std::string& text) {
    runtime.SendMessage(object, method, text);
}

void PuppetStage::Frames(int count) {
    for (int i = 0; i < count; ++i) runtime.RunFrame(step);
}

HandAvatar PuppetStage::Load(const HandAvatarOptions& options) {
    HandAvatar avatar = HandAvatar::Build(runtime, options);
    Registry().SetAvatar(*avatar.root);
    return avatar;
}

std::string PuppetStage::LoadFile(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return "missing " + path.string();
    // The bridge keeps the calls of earlier loads, so an outcome is a count that has grown. On a
    // second load loadedBefore may be 1, and only a second call ends the wait.
    const std::size_t loadedBefore = bridge.CallsOf("onVrmLoadedFromPath").size();
    const std::size_t failedBefore = bridge.CallsOf("onFailedToLoadVrmFromPath").size();
    Queue("Avatar", "LoadVRMFromPath", path.string());
    // Frames here are nearly free while the workers decode in real time: each has a short
    // pause, and the clock bounds the wait, generously for a busy machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < end) {
        Frames(1);
        if (bridge.CallsOf("onVrmLoadedFromPath").size() > loadedBefore) return "";
        if (bridge.CallsOf("onFailedToLoadVrmFromPath").size() > failedBefore) return "failed to load " + path.string();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "no answer loading " + path.string();
}

DorozarIvazAvatar::AvatarComponentProvider& PuppetStage::Registry() const {
    auto* object = runtime.Find("Avatar");
    auto* registry = object ? object->GetComponent<DorozarIvazAvatar::AvatarComponentProvider>() : nullptr;
    if (!registry) throw std::runtime_error("the stage scene has no AvatarComponentProvider on Avatar");
    return *registry;
}

CameraPositionController& PuppetStage::CameraController() const {
    auto* object = runtime.Find("MainCamera");
    auto* controller = object ? object->GetComponent<CameraPositionController>() : nullptr;
    if (!controller) throw std::runtime_error("the stage scene has no CameraPositionController on MainCamera");
    return *controller;
}

// Unchecked, because the constructor throws without a MainCamera and adds the Camera if it is
// absent.
Engine::Camera& PuppetStage::Camera() const { return *runtime.Find("MainCamera")->GetComponent<Engine::Camera>(); }

Vrm::Blinker* PuppetStage::Blinker() const { return runtime.Find("Avatar")->GetComponent<Vrm::Blinker>(); }

// A call without arguments yields an empty name, so the list keeps one entry per recorded call, in
// the bridge's order.
std::vector<std::string> PuppetStage::StartedAnimations() const {
    std::vector<std::string> names;
    for (const auto& call : bridge.CallsOf("onStartAnimation"))
        names.push_back(call.args.empty() ? "" : std::get<std::string>(call.args[0]));
    return names;
}
