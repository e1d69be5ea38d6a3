/*
 * Sets up a stage from the options and plays a script against it, frame by frame. Run first
 * prepares what lies outside the stage, then makes the stage, applies the options, attaches the
 * traces and queues the start messages, and last enters RunFrames. A HandOverTap sits between the
 * stage and the bridge, so host calls are passed on and noted; the script's waits and the frame
 * writer depend on those notes. Run's local objects refer to one another, so the order in which
 * they are declared, and thus destroyed, matters.
 */
#include "Runner.h"

#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Platform/SystemBrowser.h"
#include "FramePacer.h"
#include "FrameWriter.h"
#include "HandOverTap.h"
#include "Host/Stage.h"
#include "Host/StdioBridge.h"
#include "ScriptPlayer.h"
#include "Scripts/Varnelo/VarneloClient.h"
#include "ServiceSettings.h"
#include "SignInFollower.h"
#include "TraceRegistry.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// The frame-rate readout is in the scene only when asked for.
void AddFrameRateLabel(Engine::Runtime& runtime) {
    Engine::SceneObject* object = runtime.Find("SceneInitializer");
    const auto* make = runtime.Registry().Find("FrameRateChecker");
    if (!object || !make) {
        Engine::Log::Warning("--fps-label: the scene has no SceneInitializer object to carry the frame-rate readout");
        return;
    }
    (*make)(*object);
}

// The stage's opener must not outlive what it calls.
struct OpenerReset {
    explicit OpenerReset(Engine::Runtime& stageRuntime) : runtime(stageRuntime) {}
    OpenerReset(const OpenerReset&) = delete;
    OpenerReset& operator=(const OpenerReset&) = delete;
    ~OpenerReset() { Engine::SystemBrowser::Of(runtime).SetOpener(nullptr); }
    Engine::Runtime& runtime;
};

} // namespace

Runner::Runner(RunnerOptions options, std::vector<ScriptMessage> script, const TraceRegistry& traces)
    : options_(std::move(options)), script_(std::move(script)), traces_(traces) {}

int Runner::Run() {
    std::optional<FrameWriter> frameWriter;
    std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting> settings;
    // Both checks come before the stage is made, so an unusable directory or settings file ends
    // the run without loading a scene.
    if (!PrepareFrameWriter(frameWriter) || !ReadSettings(settings)) return 2;

    // The bridge, the traces and the pacer's clock outlive the stage: components may still
    // report while it closes.
    Engine::Runtime* runtime = nullptr;
    // Calls made while the stage is being built carry frame 0, as runtime is set only after
    // MakeStage returns.
    Host::StdioBridge bridge(stdout, [&runtime] { return runtime ? runtime->GetTime().FrameCount() : 0; });
    HandOverTap tap(bridge);
    std::vector<std::unique_ptr<Trace>> traces;
    FramePacer pacer(options_.fps, options_.realtime);
    std::unique_ptr<Host::Stage> stage = MakeStage(tap);
    if (!stage) return 2;
    runtime = &stage->GetRuntime();
    pacer.ClockTheStage(*runtime);

    ApplyServiceOptions(*runtime, settings);
    // Declared after the stage, so it goes first: no delivery reaches a closed stage.
    std::optional<SignInFollower> follower;
    if (options_.browser == SignInBrowser::Follow) {
        follower.emplace([&stage](const std::string& query) {
            stage->QueueMessage("VarneloClientManager", "OnAuthorizationCodeCallback", query);
        });
    }
    // Destroyed before the follower, so the opener that refers to it is cleared while it still
    // exists.
    OpenerReset openerReset(*runtime);
    if (follower)
        Engine::SystemBrowser::Of(*runtime).SetOpener([&follower](const std::string& url) { follower->Follow(url); });

    if (options_.fpsLabel) AddFrameRateLabel(*runtime);
    AttachTraces(*stage, traces);
    SendStartMessages(*stage);
    return RunFrames(*stage, tap, pacer, follower ? &*follower : nullptr, frameWriter ? &*frameWriter : nullptr);
}

bool Runner::PrepareFrameWriter(std::optional<FrameWriter>& frameWriter) const {
    if (!options_.out) return true;
    std::string error;
    if (frameWriter.emplace(*options_.out, options_.every).Prepare(error)) return true;
    std::fprintf(stderr, "dorozar-stage: --out: %s\n", error.c_str());
    return false;
}

bool Runner::ReadSettings(std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting>& settings) const {
    if (!options_.settings) return true;
    std::string error;
    settings = ReadServiceSettings(*options_.settings, error);
    if (settings) return true;
    std::fprintf(stderr, "dorozar-stage: --settings: %s\n", error.c_str());
    return false;
}

std::unique_ptr<Host::Stage> Runner::MakeStage(Engine::HostInterop& host) const {
    Host::StageOptions stageOptions;
    if (options_.scene) stageOptions.sceneFile = *options_.scene;
    stageOptions.seed = options_.seed;
    // The runner shows its screen picture in a simulated window (the frame-rate readout).
    stageOptions.window = true;
    // Without a display size the window takes the picture's size.
    const PixelSize display = options_.display.value_or(options_.size);
    stageOptions.displayWidth = display.width;
    stageOptions.displayHeight = display.height;
    try {
        // An exception from the constructor becomes nullptr below, which makes Run return 2.
        return std::make_unique<Host::Stage>(std::move(stageOptions), &host);
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
        std::fprintf(stderr, "dorozar-stage: cannot make the stage from the scene %s\n",
                     options_.scene ? options_.scene->c_str() : "Assets/Scenes/Stage.json");
        return nullptr;
    }
}

void Runner::ApplyServiceOptions(
    Engine::Runtime& runtime,
    const std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting>& settings) const {
    // Read by the service coordinator when the scene starts.
    if (options_.serviceBase)
        DorozarIvazStreaming::Varnelo::VarneloClient::OverrideApiBasePath(runtime, *options_.serviceBase);
    if (settings) Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::SetPreferenceSetting(settings);
}

void Runner::AttachTraces(Host::Stage& stage, std::vector<std::unique_ptr<Trace>>& traces) const {
    for (const auto& kind : options_.traces) {
        // The kinds must be ones the registry can make, since the result is used at once.
        traces.push_back(traces_.Make(kind));
        traces.back()->Attach(stage);
    }
    Engine::Runtime& runtime = stage.GetRuntime();
    // The observer keeps a reference to Run's vector, which therefore has to outlive the stage.
    // Lines come out in the order of the options, numbered by the stage's own frame count rather
    // than by the loop in RunFrames.
    stage.AddLateStepObserver([&traces, &runtime] {
        for (auto& trace : traces) WriteLine(trace->FrameLine(runtime.GetTime().FrameCount()));
    });
}

// The flags' messages run first in frame 1, before the script's own.
void Runner::SendStartMessages(Host::Stage& stage) const {
    // nlohmann::json sorts its keys: 720 by 1280 gives {"height":1280,"width":720}.
    nlohmann::json resolution{{"width", options_.size.width}, {"height", options_.size.height}};
    stage.QueueMessage("MainCamera", "InitScreenResolution", resolution.dump());
    if (options_.avatar) stage.QueueMessage("Avatar", "LoadVRMFromPath", *options_.avatar);
}

int Runner::RunFrames(Host::Stage& stage, HandOverTap& tap, FramePacer& pacer, SignInFollower* follower,
                      FrameWriter* frameWriter) {
    Engine::Runtime& runtime = stage.GetRuntime();
    // The script is moved out of the runner, so a Runner is good for one Run.
    ScriptPlayer player(std::move(script_));
    // One second in frames, rounded: 29.97 fps gives 30, so a last line at frame 100 ends the run
    // at frame 130.
    const std::int64_t trailingFrames = std::lround(options_.fps);
    // Without --frames, one second past the last line, however long lines waited.
    auto frames = [&] { return options_.frames ? *options_.frames : player.LastFrame() + trailingFrames; };

    // frames() is evaluated again on every pass, because the last line's frame can move while
    // lines wait.
    for (std::int64_t frame = 1; frame <= frames(); ++frame) {
        // Polling comes before the script, so a sign-in answer queued here stands ahead of this
        // frame's script messages.
        if (follower) follower->Poll();
        player.SendDue(
            frame, [&tap](std::string_view method) { return tap.WasCalled(method); },
            [&](const ScriptMessage& m) {
                // A message with an empty object sends nothing but still clears the noted calls,
                // so the next line's wait counts only calls made after this one.
                if (!m.object.empty()) stage.QueueMessage(m.object, m.method, m.arg);
                tap.ForgetCalls();
            });
        // Asked after SendDue, so a line released in this frame no longer counts as waiting.
        pacer.SetWaiting(player.Waiting());
        // Relies on a waiting player having a next line. The wait is measured in real time even in
        // a fixed-step run.
        if (pacer.WaitedTooLong()) {
            Engine::Log::Error("script line " + std::to_string(player.Next()->line) + " waited " +
                               std::to_string(FramePacer::MaxWait.count()) + " s in vain for " +
                               player.Next()->after.value_or("") + "; the run stops at frame " + std::to_string(frame));
            return 1;
        }
        const float step = pacer.StartFrame(runtime);
        try {
            // Bridge calls made in here are noted by the tap; a waiting line can see them in the
            // next frame's SendDue at the earliest.
            stage.RunFrame(step);
        } catch (const std::exception& e) {
            // As a host's frame call would, the run goes on past a frame that failed.
            Engine::Log::Exception(std::string("frame ") + std::to_string(frame) + ": " + e.what());
        }
        // Reached after a failed frame too, so the pace is kept.
        pacer.EndFrame(runtime);
        // Take runs even without a writer and empties the tap, so a hand-over is matched with its
        // own frame; of several in one frame, the last is written.
        if (auto handOver = tap.Take(); handOver && frameWriter) frameWriter->Write(stage, frame, *handOver);
        // Flushed each frame so that a reader on a pipe gets the lines while the run goes on.
        std::fflush(stdout);
    }
    // A script line left over, as when --frames is too small, is only a warning; the status stays
    // 0.
    if (const ScriptMessage* next = player.Next())
        Engine::Log::Warning("the run ended at frame " + std::to_string(frames()) + " before script line " +
                             std::to_string(next->line) + " ran" +
                             (player.Waiting() ? " (it waited for " + next->after.value_or("") + ")" : ""));
    return 0;
}
