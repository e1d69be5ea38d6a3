// A number message from the host to the subscribers of its stream, the way a host sends it:
// through stage_send_message and the frame that delivers it. The baseline is the same frame
// without a message, measured in the same run; the ratio is what a message adds to a frame.

#include "Engine/Core/Runtime.h"
#include "Host/Stage.h"
#include "Host/StageApi.h"
#include "Host/StageHandle.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};

stage_t* MakeStage() {
    stage_config config;
    stage_config_init(&config);
    config.assets_dir = STAGE_ASSETS_DIR;
    return stage_create(&config);
}

// A stage whose vowel stream has the subscribers a face controller and a trace would add.
struct BenchStage {
    std::unique_ptr<stage_t, StageDeleter> handle{MakeStage()};
    float sink = 0;

    BenchStage() {
        auto* provider =
            Host::StageOf(handle.get())->GetRuntime().FindComponent<Inputs::AvatarNativeMessageEventProvider>();
        for (int i = 0; i < 4; ++i)
            provider->OnReceiveBlendShapeANormalized().Subscribe([this](float v) { sink += v; });
        stage_run_frame(handle.get(), 1.0f / 30); // Start has run
    }
};

void FrameOnly(benchmark::State& state) {
    BenchStage stage;
    for (auto _ : state) stage_run_frame(stage.handle.get(), 1.0f / 30);
    benchmark::DoNotOptimize(stage.sink);
}

void NumberMessageAndFrame(benchmark::State& state) {
    BenchStage stage;
    const float before = stage.sink;
    for (auto _ : state) {
        stage_send_message(stage.handle.get(), "NativeMessageEventProvider", "ReceiveBlendShapeANormalized", "0.5");
        stage_run_frame(stage.handle.get(), 1.0f / 30);
    }
    if (stage.sink == before) state.SkipWithError("the message never reached its subscribers");
    benchmark::DoNotOptimize(stage.sink);
}

BENCHMARK(FrameOnly);
BENCHMARK(NumberMessageAndFrame);

// Prints the ratio of the message benchmark to the baseline after the usual table (from the
// means when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "mean") means_[name] = run.GetAdjustedRealTime();
            } else {
                sums_[name] += run.GetAdjustedRealTime();
                ++counts_[name];
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double base = Time("FrameOnly"), message = Time("NumberMessageAndFrame");
        if (base > 0 && message > 0) std::printf("number message + frame / frame alone: %.2f\n", message / base);
    }

private:
    double Time(const std::string& name) const {
        if (auto it = means_.find(name); it != means_.end()) return it->second;
        auto sum = sums_.find(name);
        return sum == sums_.end() ? 0 : sum->second / counts_.at(name);
    }
    std::map<std::string, double> means_, sums_;
    std::map<std::string, int> counts_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
