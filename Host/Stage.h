#pragma once

#include "Engine/Core/Runtime.h"
#include "Host/StageOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class GraphicsDevice;
class HostInterop;
} // namespace Engine

namespace Host {

// One running stage: the runtime with the engine systems installed, every stage component
// type registered, and the stage scene loaded.
class Stage {
public:
    // Throws when the scene file cannot be read or is not a scene. The interop (not owned) is
    // in place before any component wakes up; it may also be set later, before the first frame.
    explicit Stage(StageOptions options, Engine::HostInterop* hostInterop = nullptr);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Engine::Runtime& GetRuntime() { return *runtime_; }
    // nullptr when no graphics context could be had (the stage then runs without pictures).
    Engine::GraphicsDevice* Graphics() { return device_.get(); }
    const StageOptions& Options() const { return options_; }
    void SetHostInterop(Engine::HostInterop* hostInterop);

    // Any thread: the message runs at the start of the next frame.
    void QueueMessage(std::string objectName, std::string method, std::string text);
    // Main thread.
    void RunFrame(float deltaSeconds);

    // Runs every frame after LateUpdate, before the cameras render (traces, probes).
    void AddLateStepObserver(std::function<void()> observer);

private:
    void InstallSystems();

    StageOptions options_;
    // Before the runtime, so it outlives every GL resource the runtime's objects hold.
    std::unique_ptr<Engine::GraphicsDevice> device_;
    std::unique_ptr<Engine::Runtime> runtime_;
    std::vector<std::function<void()>> lateStepObservers_;
};

} // namespace Host
