// Import of an avatar file the way the stage's loader does it, from the file on disk to the
// built avatar: the engine's file read, the parse, then the build over frames run back to back
// until it answers. Against a baseline of the same minimum work done plainly: one read of the
// whole file, a tinygltf parse, and every image decoded on all cores. Both run in the same
// process, alternating, one of each per iteration; the ratio is the import's time over the
// baseline's. Also the longest frame of the main thread while the build runs, and the parse.
//
// The software rasteriser renders in the calling thread here (LP_NUM_THREADS=0 unless set):
// its own worker threads compete with the decode workers and with anything else running on
// the machine, and a frame then waits for the slowest of them, which says nothing about the
// import. Run with LP_NUM_THREADS set to compare. Left out: drawing the avatar.

#include "Vrm/ImporterContext.h"
#include "Vrm/ParsedGlb.h"

#include "Engine/Core/FileAccess.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderTexture.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::map<std::string, std::filesystem::path> Files = {
    {"Godette", std::filesystem::path(STAGE_SOURCE_DIR) / "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm"},
    {"SampleAvatarLarge", std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatarLarge.vrm"},
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One read call for the whole file.
std::vector<std::uint8_t> PlainRead(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*) {
    image->image.assign(bytes, bytes + size);
    image->as_is = true;
    return true;
}

// Read + tinygltf parse + every image decoded, one thread per core. False when it fails.
bool Baseline(const std::filesystem::path& path) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto bytes = PlainRead(path);
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(KeepEncoded, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    if (!loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), unsigned(bytes.size()))) return false;
    std::atomic<std::size_t> next{0};
    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(cores, model.images.size()); ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < model.images.size();) {
                const auto& data = model.images[i].image;
                int w, h, c;
                if (stbi_uc* pixels = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &c, 4)) {
                    ++decoded;
                    stbi_image_free(pixels);
                }
            }
        });
    for (auto& t : threads) t.join();
    benchmark::DoNotOptimize(decoded.load());
    return decoded == static_cast<int>(model.images.size());
}

struct Stage {
    std::unique_ptr<Engine::GraphicsDevice> device = Engine::GraphicsDevice::CreateHeadless();
    Engine::Runtime runtime;
    Stage() {
        Engine::RenderSystem::Install(runtime, *device);
        auto& o = runtime.CreateObject("Camera");
        o.GetTransform().SetPosition({0, 1.4f, 1.5f});
        o.GetTransform().SetRotation(Engine::Math::LookRotation({0, 0, -1}));
        o.AddComponent<Engine::Camera>().SetTargetTexture(std::make_shared<Engine::RenderTexture>(256, 256));
        runtime.RunFrame(1.0f / 30);
    }
};

// Each iteration: the baseline, then the import (its dispose untimed). The benchmark's own time
// is the import's; the baseline's goes to a counter.
void ImportAgainstBaseline(benchmark::State& state, const std::filesystem::path& path) {
    Stage stage;
    double worstFrame = 0, parse = 0, baseline = 0, import = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = Clock::now();
        if (!Baseline(path)) {
            state.SkipWithError("the baseline failed");
            return;
        }
        baseline += Ms(Clock::now() - start);
        state.ResumeTiming();

        start = Clock::now();
        Vrm::ImporterContext context(stage.runtime);
        context.ParseGlb(Vrm::ParsedGlb::Parse(Engine::ReadFileBytes(path)));
        bool answered = false, loaded = false;
        context.LoadAsync([&] { answered = loaded = true; }, [&](std::exception_ptr) { answered = true; });
        while (!answered) {
            const auto frameStart = Clock::now();
            stage.runtime.RunFrame(1.0f / 30);
            worstFrame = std::max(worstFrame, Ms(Clock::now() - frameStart));
        }
        import += Ms(Clock::now() - start);
        if (!loaded) {
            state.SkipWithError("the import failed");
            return;
        }
        state.PauseTiming();
        parse = std::max(parse, Ms(context.Speed().Get("ParseGlb")));
        context.Dispose();
        stage.runtime.RunFrame(1.0f / 30);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = baseline / n;
    state.counters["import_ms"] = import / n;
    state.counters["ratio"] = import / baseline;
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["parse_ms"] = parse;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
            auto& r = results_[run.run_name.function_name];
            for (const char* key : {"baseline_ms", "import_ms", "ratio", "worst_frame_ms"})
                if (auto it = run.counters.find(key); it != run.counters.end()) r[key] = it->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [name, r] : results_)
            std::printf("%s: import %.1f ms / baseline %.1f ms = %.2f (goal at most 1.2)%s; worst frame during the "
                        "build %.1f ms\n",
                        name.c_str(), r["import_ms"], r["baseline_ms"], r["ratio"], r["ratio"] > 1.2 ? " !" : "",
                        r["worst_frame_ms"]);
    }

private:
    std::map<std::string, std::map<std::string, double>> results_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "0", 0);
    std::printf("LP_NUM_THREADS=%s\n", std::getenv("LP_NUM_THREADS"));
    for (const auto& [name, path] : Files) {
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "skipping %s: %s not found\n", name.c_str(), path.string().c_str());
            continue;
        }
        benchmark::RegisterBenchmark(("Import/" + name).c_str(), ImportAgainstBaseline, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
