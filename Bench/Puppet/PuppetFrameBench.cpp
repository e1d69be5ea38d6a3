// The stage's whole frame on the CPU while the host streams every avatar signal every frame
// (volume, the five vowels, both eyes, an emotion, the head rotation; a motion now and then).
// Reported per avatar as a share of a 30 fps frame, and against the empty stage's frame
// measured in the same run.
//
// Imported avatars need a graphics context for their meshes and textures; a headless one is
// made. Spring bones run (the stage's default performance mode). Each imported avatar runs
// twice: without the renderer, and with the renderer's per-frame preparation (bone palettes,
// morph blends and the upload of the blended vertices) but without drawing. The preparation's
// own share is timed around it in the same frames.
#include "PuppetStage.h"
#include "RecordingProxyComponent.h"

#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/Motions.h"
#include "Scripts/DorozarIvazAvatar/WaitMotions.h"
#include "Vrm/IBlendShapeProxy.h"
#include "Vrm/SpringBone/VRMSpringBone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double frameBudgetMs = 1000.0 / 30.0;
constexpr int measuredFrames = 900; // 30 s of stage time: blink cycles, motions and their returns
constexpr int cycleFrames = 600;

const std::filesystem::path godettePath =
    std::filesystem::path(STAGE_SOURCE_DIR) / "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm";
const std::filesystem::path largeAvatarPath = std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatarLarge.vrm";

struct Message {
    std::string object, method, text;
};

// What the host sends in each frame of a repeating cycle, made up front so the measurement
// holds the stage's work only.
std::vector<std::vector<Message>> HostCycle() {
    const char* in = "NativeMessageEventProvider";
    const char* vowels[] = {"A", "I", "U", "E", "O"};
    const char* emotions[] = {"Joy", "Fun", "Sorrow", "Angry"};
    std::vector<std::vector<Message>> cycle(cycleFrames);
    char text[160];
    for (int f = 0; f < cycleFrames; ++f) {
        auto& frame = cycle[static_cast<std::size_t>(f)];
        const double t = f / 30.0;
        auto number = [&](const std::string& method, double value) {
            std::snprintf(text, sizeof text, "%.4f", value);
            frame.push_back({in, method, text});
        };
        number("ReceiveNormalizedVolume", 0.5 + 0.45 * std::sin(t * 7.1));
        for (int v = 0; v < 5; ++v)
            number(std::string("ReceiveBlendShape") + vowels[v] + "Normalized", 0.5 + 0.5 * std::sin(t * 5.3 + v));
        number("ReceiveBlendShapeBlinkLNormalized", f % 90 < 4 ? 1.0 : 0.0);
        number("ReceiveBlendShapeBlinkRNormalized", f % 90 < 4 ? 1.0 : 0.0);
        if (f % 120 == 119) frame.push_back({in, "InitEmote", ""});
        else number(std::string("ReceiveBlendShape") + emotions[(f / 120) % 4] + "Normalized", 0.5 + 0.4 * std::sin(t));
        const double yaw = 0.15 * std::sin(t * 0.9), pitch = 0.08 * std::sin(t * 1.3), roll = 0.05 * std::sin(t * 0.7);
        std::snprintf(text, sizeof text, R"({"x":%.6f,"y":%.6f,"z":%.6f,"w":%.6f})", pitch, yaw, roll,
                      std::sqrt(1 - pitch * pitch - yaw * yaw - roll * roll));
        frame.push_back({in, "ReceivePhysicalHeadRotation", text});
        if (f % 90 == 45) {
            auto motion = DorozarIvazAvatar::AllMotions()[static_cast<std::size_t>(f / 90) % 8];
            frame.push_back({in, "PlayMotion", std::string(ToString(motion))});
        }
        if (f % 300 == 150) {
            auto wait = DorozarIvazAvatar::AllWaitMotions()[static_cast<std::size_t>(f / 300) % 10];
            frame.push_back({in, "SetWaitMotion", std::string(ToString(wait))});
        }
    }
    return cycle;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A stage with a headless context (for imported avatars) made before it and freed after it.
// With `prepare`, the renderer's preparation runs in the render phase, timed on its own.
struct BenchStage {
    std::unique_ptr<Engine::GraphicsDevice> device;
    std::unique_ptr<PuppetStage> stage;
    double prepareSeconds = 0;

    BenchStage(bool withDevice, bool prepare) {
        if (withDevice) device = Engine::GraphicsDevice::CreateHeadless();
        stage = std::make_unique<PuppetStage>();
        if (prepare && device) {
            auto& runtime = stage->runtime;
            auto started = std::make_shared<double>(0);
            runtime.AddSystem(Engine::FramePhase::Render, [started] { *started = ThreadCpuSeconds(); });
            Engine::RenderSystem::InstallPreparationOnly(runtime, *device);
            runtime.AddSystem(Engine::FramePhase::Render,
                              [this, started] { prepareSeconds += ThreadCpuSeconds() - *started; });
        }
        stage->Frames(1);
    }
    ~BenchStage() { stage.reset(); }

    // Loads through the host message, as the host does; the error text, or empty on success.
    std::string Import(const std::filesystem::path& path) {
        if (std::string error = stage->LoadFile(path); !error.empty()) return error;
        auto* secondary = stage->Registry().GetAvatarSecondory();
        if (!secondary || !secondary->ActiveInHierarchy()) return "spring bones are off";
        return "";
    }
};

void RunStreaming(benchmark::State& state, BenchStage& bench, bool stream) {
    const auto cycle = HostCycle();
    auto frame = [&](int f) {
        if (stream)
            for (const Message& m : cycle[static_cast<std::size_t>(f % cycleFrames)])
                bench.stage->Queue(m.object, m.method, m.text);
        bench.stage->Frames(1);
    };
    for (int f = 0; f < 60; ++f) frame(f); // warm: first motions, caches
    int f = 60;
    bench.prepareSeconds = 0;
    for (auto _ : state) frame(f++);
    // A run in which the avatar did not move measured nothing.
    if (stream && bench.stage->StartedAnimations().size() < 10) state.SkipWithError("the motions never started");
}

void EmptyStage(benchmark::State& state) {
    BenchStage bench(false, false);
    RunStreaming(state, bench, false);
}

// The same host messages reaching a stage without an avatar: what the avatar adds to a frame
// is an imported avatar's frame less this one.
void EmptyStageStreaming(benchmark::State& state) {
    BenchStage bench(false, false);
    const auto cycle = HostCycle();
    int f = 0;
    for (auto _ : state) {
        for (const Message& m : cycle[static_cast<std::size_t>(f++ % cycleFrames)])
            bench.stage->Queue(m.object, m.method, m.text);
        bench.stage->Frames(1);
    }
}

void HandAvatarStreaming(benchmark::State& state) {
    BenchStage bench(false, false);
    HandAvatar avatar = bench.stage->Load();
    avatar.proxy->keepLog = false;
    RunStreaming(state, bench, true);
    if (avatar.proxy->writeCount == 0) state.SkipWithError("the face never moved");
}

void ImportedStreaming(benchmark::State& state, const std::filesystem::path& path, bool prepare) {
    std::unique_ptr<BenchStage> bench;
    try {
        bench = std::make_unique<BenchStage>(true, prepare);
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("no graphics context: ") + e.what()).c_str());
        return;
    }
    if (std::string error = bench->Import(path); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto springs = bench->stage->Registry().GetAvatarSecondory()->GetComponentsInChildren<Vrm::VRMSpringBone>(false);
    double joints = 0;
    std::vector<Engine::Vector3> tails;
    for (auto* spring : springs) {
        joints += static_cast<double>(spring->JointCount());
        for (std::size_t j = 0; j < spring->JointCount(); ++j) tails.push_back(spring->TailPosition(j));
    }
    state.counters["spring_joints"] = joints;
    const auto skins = bench->stage->Registry().Avatar()->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(false);
    std::vector<std::uint64_t> uploads;
    for (auto* skin : skins) uploads.push_back(skin->MorphUploadCount());
    RunStreaming(state, *bench, true);
    const double frames = static_cast<double>(state.iterations());
    if (prepare) {
        // The face mesh blends in every frame: its weights change every frame.
        std::uint64_t most = 0, total = 0;
        double shapesOn = 0, shapeVertices = 0;
        for (std::size_t i = 0; i < skins.size(); ++i) {
            const std::uint64_t n = skins[i]->MorphUploadCount() - uploads[i];
            most = std::max(most, n);
            total += n;
            for (int s = 0; s < skins[i]->BlendShapeCount(); ++s) {
                if (skins[i]->GetBlendShapeWeight(s) == 0) continue;
                ++shapesOn;
                shapeVertices = std::max(shapeVertices, static_cast<double>(skins[i]->GetMesh()->VertexCount()));
            }
        }
        state.counters["blends/frame"] = static_cast<double>(total) / frames;
        // At the end of the run: shapes with a weight, and the largest mesh they deform.
        state.counters["shapes_on"] = shapesOn;
        state.counters["morph_mesh_vertices"] = shapeVertices;
        state.counters["prepare_ms"] = 1000 * bench->prepareSeconds / frames;
        if (static_cast<double>(most) < frames) state.SkipWithError("the morphs were not blended in every frame");
    }
    std::size_t moved = 0, index = 0;
    for (auto* spring : springs)
        for (std::size_t j = 0; j < spring->JointCount(); ++j) moved += spring->TailPosition(j) != tails[index++];
    if (joints > 0 && moved == 0) state.SkipWithError("the spring bones never moved");
    auto* proxy = bench->stage->Registry().GetVRMBlendShapeProxy();
    if (!proxy || proxy->GetValue(Vrm::BlendShapePreset::Neutral) == 0) state.SkipWithError("the face never moved");
}

void GodetteStreaming(benchmark::State& state) { ImportedStreaming(state, godettePath, false); }
void LargeAvatarStreaming(benchmark::State& state) { ImportedStreaming(state, largeAvatarPath, false); }
void GodetteStreamingPrepared(benchmark::State& state) { ImportedStreaming(state, godettePath, true); }
void LargeAvatarStreamingPrepared(benchmark::State& state) { ImportedStreaming(state, largeAvatarPath, true); }

BENCHMARK(EmptyStage)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyStageStreaming)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(HandAvatarStreaming)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(GodetteStreaming)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeAvatarStreaming)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(GodetteStreamingPrepared)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeAvatarStreamingPrepared)->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);

// After the usual table: per benchmark the main thread's CPU time per frame as a share of a
// 30 fps frame, the renderer preparation's part of it, the goal, and the ratio to the empty
// stage (means when repeated). The goals are for the whole frame, preparation included.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            const double ms = run.GetAdjustedCPUTime(); // the benchmarks report in milliseconds
            auto prepare = run.counters.find("prepare_ms");
            const double prepareMs = prepare == run.counters.end() ? 0 : prepare->second.value;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "mean") means_[name] = {ms, prepareMs};
            } else {
                auto& sum = sums_[name];
                sum.first += ms;
                sum.second += prepareMs;
                ++counts_[name];
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double base = Ms("EmptyStage").first;
        const std::pair<const char*, double> goals[] = {
            {"EmptyStage", 0},
            {"EmptyStageStreaming", 0},
            {"HandAvatarStreaming", 0},
            {"GodetteStreaming", 0},
            {"LargeAvatarStreaming", 0},
            {"GodetteStreamingPrepared", 3},
            {"LargeAvatarStreamingPrepared", 10},
        };
        std::printf("\n%-30s %9s %11s %11s %11s %8s %14s\n", "frame", "CPU ms", "of 33.3 ms", "prepare ms",
                    "of 33.3 ms", "goal", "x empty stage");
        for (const auto& [name, goal] : goals) {
            const auto [ms, prepareMs] = Ms(name);
            if (ms <= 0) {
                std::printf("%-30s %9s\n", name, "skipped");
                continue;
            }
            const double share = 100 * ms / frameBudgetMs;
            char goalText[16] = "-";
            if (goal > 0) std::snprintf(goalText, sizeof goalText, "%.0f%%%s", goal, share <= goal ? "" : " !");
            char prepareText[2][16] = {"-", "-"};
            if (prepareMs > 0) {
                std::snprintf(prepareText[0], sizeof prepareText[0], "%.3f", prepareMs);
                std::snprintf(prepareText[1], sizeof prepareText[1], "%.2f%%", 100 * prepareMs / frameBudgetMs);
            }
            std::printf("%-30s %9.3f %10.2f%% %11s %11s %8s %14.2f\n", name, ms, share, prepareText[0], prepareText[1],
                        goalText, base > 0 ? ms / base : 0.0);
        }
        // The avatar's update (expressions, spring bones, pose, world matrices) under the same
        // streaming host: its frame less the avatar-less stage's.
        const double streamingBase = Ms("EmptyStageStreaming").first;
        for (const char* name : {"GodetteStreaming", "LargeAvatarStreaming"}) {
            const double ms = Ms(name).first;
            if (ms <= 0 || streamingBase <= 0) continue;
            const double us = 1000 * (ms - streamingBase);
            std::printf("avatar update %-24s %7.1f us%s\n", name, us,
                        std::string(name) == "GodetteStreaming"
                            ? (us <= 10 ? " (goal at most 10 us)" : " (goal at most 10 us) !")
                            : "");
        }
    }

private:
    std::pair<double, double> Ms(const std::string& name) const {
        if (auto it = means_.find(name); it != means_.end()) return it->second;
        auto sum = sums_.find(name);
        if (sum == sums_.end()) return {0, 0};
        const double n = counts_.at(name);
        return {sum->second.first / n, sum->second.second / n};
    }
    std::map<std::string, std::pair<double, double>> means_, sums_;
    std::map<std::string, int> counts_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
