#pragma once

#include "RunnerOptions.h"
#include "Script.h"

#include <memory>
#include <optional>
#include <vector>

class FramePacer;
class FrameWriter;
class HandOverTap;
class SignInFollower;
class Trace;
class TraceRegistry;
namespace Engine {
class HostInterop;
class Runtime;
} // namespace Engine
namespace Host {
class Stage;
}
namespace Tessaly::Varnelo::ApiClient::V1 {
struct PreferenceSetting;
}

// Runs the stage frame by frame: each script message is sent before the frame it belongs to,
// bridge calls and trace lines go to standard output as JSON Lines. The runner is a C++ host
// built with the stage, so it drives the stage's C++ interface.
class Runner {
public:
    Runner(RunnerOptions options, std::vector<ScriptMessage> script, const TraceRegistry& traces);
    // The exit status: 0 after the last frame, 2 when the stage cannot be made from the options,
    // 1 when a script line waited in vain for a bridge call.
    int Run();

private:
    // Set-up: what the options name outside the stage. False, with the reason on standard
    // error, when it will not do.
    bool PrepareFrameWriter(std::optional<FrameWriter>& frameWriter) const;
    bool ReadSettings(std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting>& settings) const;
    // nullptr, with the reason on standard error, when the scene cannot be loaded.
    std::unique_ptr<Host::Stage> MakeStage(Engine::HostInterop& host) const;

    // Options: applied to the made stage before its first frame.
    void ApplyServiceOptions(
        Engine::Runtime& runtime,
        const std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting>& settings) const;
    void AttachTraces(Host::Stage& stage, std::vector<std::unique_ptr<Trace>>& traces) const;
    void SendStartMessages(Host::Stage& stage) const;

    // The frames, paced by `pacer`, until the script is done (or --frames).
    int RunFrames(Host::Stage& stage, HandOverTap& tap, FramePacer& pacer, SignInFollower* follower,
                  FrameWriter* frameWriter);

    RunnerOptions options_;
    std::vector<ScriptMessage> script_;
    const TraceRegistry& traces_;
};
