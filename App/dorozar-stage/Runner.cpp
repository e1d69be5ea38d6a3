#include "Runner.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Host/Stage.h"
#include "Host/StageApi.h"
#include "Host/StdioBridge.h"
#include "TraceRegistry.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};

void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

Runner::Runner(RunnerOptions options, std::vector<ScriptMessage> script, const TraceRegistry& traces)
    : options_(std::move(options)), script_(std::move(script)), traces_(traces) {}

std::int64_t Runner::FrameCount() const {
    if (options_.frames) return *options_.frames;
    const std::int64_t last = script_.empty() ? 0 : script_.back().frame;
    return last + static_cast<std::int64_t>(std::lround(options_.fps));
}

int Runner::Run() {
    stage_config config;
    stage_config_init(&config);
    const std::string scene = options_.scene ? options_.scene->string() : std::string();
    if (options_.scene) config.scene_file = scene.c_str();
    config.seed = options_.seed;
    // The bridge, the traces and the clock outlive the stage: components may still report while it closes.
    Engine::Runtime* runtime = nullptr;
    Host::StdioBridge bridge(stdout, [&runtime] { return runtime ? runtime->GetTime().FrameCount() : 0; });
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
    stage.SetHostInterop(&bridge);

    for (const auto& kind : options_.traces) {
        traces.push_back(traces_.Make(kind));
        traces.back()->Attach(stage);
    }
    stage.AddLateStepObserver([&] {
        for (auto& trace : traces) WriteLine(trace->FrameLine(runtime->GetTime().FrameCount()));
    });

    const std::int64_t frames = FrameCount();
    if (!script_.empty() && script_.back().frame > frames)
        Engine::Log::Warning("script lines after frame " + std::to_string(frames) + " do not run");

    // In fixed-step runs the real-time clock follows the frames too, so a run repeats exactly.
    if (!options_.realtime) runtime->GetTime().SetRealClock([&simulatedSeconds] { return simulatedSeconds; });

    using Clock = std::chrono::steady_clock;
    // Real-time runs are paced at --fps.
    const auto period = std::chrono::duration<double>(1.0 / options_.fps);
    const float fixedStep = static_cast<float>(1.0 / options_.fps);
    const auto start = Clock::now();
    auto previous = start - std::chrono::duration_cast<Clock::duration>(period);
    std::size_t next = 0;
    for (std::int64_t frame = 1; frame <= frames; ++frame) {
        for (; next < script_.size() && script_[next].frame == frame; ++next) {
            const ScriptMessage& m = script_[next];
            stage_send_message(handle.get(), m.object.c_str(), m.method.c_str(), m.arg.c_str());
        }
        float step = fixedStep;
        simulatedSeconds += fixedStep;
        if (options_.realtime) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * (frame - 1)));
            const auto now = Clock::now();
            step = std::chrono::duration<float>(now - previous).count();
            previous = now;
        }
        stage_run_frame(handle.get(), step);
        std::fflush(stdout);
    }
    return 0;
}
