#include "Runner.h"

#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Engine/Platform/WorkerPool.h"
#include "Engine/Screen/Application.h"
#include "Engine/Screen/Screen.h"
#include "FrameWriter.h"
#include "HandOverTap.h"
#include "Host/Stage.h"
#include "Host/StageApi.h"
#include "Host/StageHandle.h"
#include "Host/StdioBridge.h"
#include "ScriptPlayer.h"
#include "Scripts/Varnelo/VarneloClient.h"
#include "ServiceSettings.h"
#include "SignInFollower.h"
#include "TraceRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

// How long a script line may wait for a bridge call before the run gives up on it.
constexpr std::chrono::seconds maxWait{60};

struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};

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
    if (options_.out) {
        std::string error;
        if (!frameWriter.emplace(*options_.out, options_.every).Prepare(error)) {
            std::fprintf(stderr, "dorozar-stage: --out: %s\n", error.c_str());
            return 2;
        }
    }
    std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting> settings;
    if (options_.settings) {
        std::string error;
        settings = ReadServiceSettings(*options_.settings, error);
        if (!settings) {
            std::fprintf(stderr, "dorozar-stage: --settings: %s\n", error.c_str());
            return 2;
        }
    }
    // Read by the service coordinator when the scene starts.
    if (options_.serviceBase) DorozarIvazStreaming::Varnelo::VarneloClient::OverrideApiBasePath(*options_.serviceBase);

    stage_config config;
    stage_config_init(&config);
    config.assets_dir = STAGE_ASSETS_DIR;
    const std::string scene = options_.scene ? options_.scene->string() : std::string();
    if (options_.scene) config.scene_file = scene.c_str();
    config.seed = options_.seed;
    // The bridge, the traces and the clock outlive the stage: components may still report while it closes.
    Engine::Runtime* runtime = nullptr;
    Host::StdioBridge bridge(stdout, [&runtime] { return runtime ? runtime->GetTime().FrameCount() : 0; });
    HandOverTap tap(bridge);
    std::vector<std::unique_ptr<Trace>> traces;
    double simulatedSeconds = 0;
    std::unique_ptr<stage_t, StageDeleter> handle(stage_create(&config));
    if (!handle) {
        std::fprintf(stderr, "dorozar-stage: cannot make the stage from the scene %s\n",
                     options_.scene ? scene.c_str() : "Assets/Scenes/Stage.json");
        return 2;
    }
    Host::Stage& stage = *Host::StageOf(handle.get());
    runtime = &stage.GetRuntime();
    // The runner shows its screen picture in a simulated window (the frame-rate readout).
    Engine::Screen::Of(*runtime).SetHasWindow(true);
    stage.SetHostInterop(&tap);
    if (settings) Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::SetPreferenceSetting(settings);

    // Declared after the stage's handle, so it goes first: no delivery reaches a closed stage.
    std::optional<SignInFollower> follower;
    if (options_.browser == SignInBrowser::Follow) {
        follower.emplace([&handle](const std::string& query) {
            stage_send_message(handle.get(), "VarneloClientManager", "OnAuthorizationCodeCallback", query.c_str());
        });
    }
    OpenerReset openerReset(*runtime);
    if (follower)
        Engine::SystemBrowser::Of(*runtime).SetOpener([&follower](const std::string& url) { follower->Follow(url); });

    const PixelSize display = options_.display.value_or(options_.size);
    Engine::Screen::Of(*runtime).SetDisplayResolution(display.width, display.height);
    if (options_.fpsLabel) AddFrameRateLabel(*runtime);

    for (const auto& kind : options_.traces) {
        traces.push_back(traces_.Make(kind));
        traces.back()->Attach(stage);
    }
    stage.AddLateStepObserver([&] {
        for (auto& trace : traces) WriteLine(trace->FrameLine(runtime->GetTime().FrameCount()));
    });

    // The flags' messages run first in frame 1, before the script's own.
    nlohmann::json resolution{{"width", options_.size.width}, {"height", options_.size.height}};
    stage_send_message(handle.get(), "MainCamera", "InitScreenResolution", resolution.dump().c_str());
    if (options_.avatar) stage_send_message(handle.get(), "Avatar", "LoadVRMFromPath", options_.avatar->c_str());

    ScriptPlayer player(std::move(script_));
    const std::int64_t trailingFrames = std::lround(options_.fps);
    // Without --frames, one second past the last line, however long lines waited.
    auto frames = [&] { return options_.frames ? *options_.frames : player.LastFrame() + trailingFrames; };

    // In fixed-step runs the real-time clock follows the frames too, so a run repeats exactly.
    if (!options_.realtime) {
        runtime->GetTime().SetRealClock([&simulatedSeconds] { return simulatedSeconds; });
        runtime->GetTime().SetRepeatable(true);
        runtime->Service<Engine::WorkerPool>().HoldJobs(true);
    }

    using Clock = std::chrono::steady_clock;
    const float fixedStep = static_cast<float>(1.0 / options_.fps);
    const auto fixedDuration = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fixedStep));
    auto due = Clock::now();
    auto previous = due - fixedDuration;
    std::optional<Clock::time_point> waitingSince;
    for (std::int64_t frame = 1; frame <= frames(); ++frame) {
        if (follower) follower->Poll();
        player.SendDue(
            frame, [&tap](std::string_view method) { return tap.WasCalled(method); },
            [&](const ScriptMessage& m) {
                if (!m.object.empty())
                    stage_send_message(handle.get(), m.object.c_str(), m.method.c_str(), m.arg.c_str());
                tap.ForgetCalls();
            });
        const bool waiting = player.Waiting();
        if (!waiting) {
            waitingSince.reset();
        } else if (!waitingSince) {
            waitingSince = Clock::now();
            if (!options_.realtime) due = *waitingSince;
        } else if (Clock::now() - *waitingSince > maxWait) {
            Engine::Log::Error("script line " + std::to_string(player.Next()->line) + " waited " +
                               std::to_string(maxWait.count()) + " s in vain for " + player.Next()->after.value_or("") +
                               "; the run stops at frame " + std::to_string(frame));
            return 1;
        }

        float step = fixedStep;
        simulatedSeconds += fixedStep;
        if (options_.realtime) {
            std::this_thread::sleep_until(due);
            const auto now = Clock::now();
            step = std::chrono::duration<float>(now - previous).count();
            previous = now;
        } else if (waiting) {
            // Whatever is awaited moves in real time; frames alone would race far ahead of it.
            std::this_thread::sleep_until(due);
            due += fixedDuration;
        }
        // Background work (imports, image loads) runs between frames in a fixed-step run, so
        // what it delivers arrives on the same frame every time.
        if (!options_.realtime) runtime->Service<Engine::WorkerPool>().WaitIdle();
        stage_run_frame(handle.get(), step);
        if (options_.realtime) {
            // The pace the stage asks for (the performance mode sets it), read after every frame.
            // A late frame delays the next one instead of bunching frames to catch up.
            const int target = Engine::Application::Of(*runtime).TargetFrameRate();
            const double rate = target > 0 ? target : options_.fps;
            due = std::max(due + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate)),
                           Clock::now());
        }
        if (auto handOver = tap.Take(); handOver && frameWriter) frameWriter->Write(stage, frame, *handOver);
        std::fflush(stdout);
    }
    if (const ScriptMessage* next = player.Next())
        Engine::Log::Warning("the run ended at frame " + std::to_string(frames()) + " before script line " +
                             std::to_string(next->line) + " ran" +
                             (player.Waiting() ? " (it waited for " + next->after.value_or("") + ")" : ""));
    return 0;
}
