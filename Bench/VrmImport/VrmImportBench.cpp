// Import of an avatar file through the import context, from the file's bytes to the built avatar
// (frames run back to back until it answers), against a baseline measured in the same run: read
// the file, parse it with tinygltf, and decode its images on all cores. Also the longest frame
// of the main thread while a build is in progress (the parse runs before, in the caller's frame,
// and is reported on its own).
//
// The software rasteriser renders in the calling thread here (LP_NUM_THREADS=0 unless set):
// its own worker threads compete with the decode workers and with anything else running on
// the machine, and a frame then waits for the slowest of them, which says nothing about the
// import. Run with LP_NUM_THREADS set to compare.

#include "Vrm/ImporterContext.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"
#include "Engine/Platform/GraphicsDevice.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderTexture.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::map<std::string, std::filesystem::path> Files = {
    {"Godette", "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm"},
    {"SampleAvatarLarge", std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatarLarge.vrm"},
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*) {
    image->image.assign(bytes, bytes + size);
    image->as_is = true;
    return true;
}

// Read + tinygltf parse + every image decoded, one thread per core.
void Baseline(benchmark::State& state, const std::filesystem::path& path) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        const auto bytes = ReadFile(path);
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(KeepEncoded, nullptr);
        tinygltf::Model model;
        std::string error, warning;
        if (!loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), unsigned(bytes.size()))) {
            state.SkipWithError(error.c_str());
            return;
        }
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
    }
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

// From the bytes on disk to the built avatar; frames run back to back. The longest frame of
// the build goes to the counters.
void Import(benchmark::State& state, const std::filesystem::path& path) {
    Stage stage;
    double worstFrame = 0, parse = 0, longestStep = 0;
    for (auto _ : state) {
        const auto bytes = ReadFile(path);
        Vrm::ImporterContext context(stage.runtime);
        context.ParseGlb(bytes);
        bool answered = false, loaded = false;
        context.LoadAsync([&] { answered = loaded = true; }, [&](std::exception_ptr) { answered = true; });
        while (!answered) {
            const auto start = Clock::now();
            stage.runtime.RunFrame(1.0f / 30);
            worstFrame = std::max(worstFrame, Ms(Clock::now() - start));
        }
        if (!loaded) {
            state.SkipWithError("the import failed");
            return;
        }
        state.PauseTiming();
        parse = std::max(parse, Ms(context.Speed().Get("ParseGlb")));
        longestStep = std::max(longestStep, Ms(context.Speed().Get("BuildLongestStep")));
        context.Dispose();
        stage.runtime.RunFrame(1.0f / 30);
        state.ResumeTiming();
    }
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["longest_step_ms"] = longestStep;
    state.counters["parse_ms"] = parse;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (auto it = run.counters.find("worst_frame_ms"); it != run.counters.end())
                worst_[run.run_name.function_name] = it->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, path] : Files) {
            const double base = times_["Baseline/" + name], import = times_["Import/" + name];
            if (base > 0 && import > 0)
                std::printf("%s: import / baseline %.2f (goal at most 1.5); worst frame during the build %.1f ms "
                            "(goal at most 16.7)\n",
                            name.c_str(), import / base, worst_["Import/" + name]);
        }
    }

private:
    std::map<std::string, double> times_, worst_;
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
        benchmark::RegisterBenchmark(("Baseline/" + name).c_str(), Baseline, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Import/" + name).c_str(), Import, path)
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
