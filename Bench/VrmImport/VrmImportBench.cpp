// Import of an avatar file through the stage's own entry point, as a host does it: from the
// LoadVRMFromPath message (stage_send_message) to onVrmLoadedFromPath, and on to the end of the
// frame that called it, every stage_run_frame followed by glFinish. Against a baseline of the
// same minimum work done plainly: one read of the whole file, a tinygltf parse, and every image
// decoded on all cores. Both run in the same process, alternating (import first in the first
// round, so a fresh process's first import, with everything it does only once, is in the
// figure); the ratio is the summed import time over the summed baseline time of the process,
// its median over fresh processes; the goal's figure is the time to the answer.
//
// At 360x640 with LP_NUM_THREADS=2 (unless set). The stage shows no avatar while an import runs
// (ClearVRM before each one, untimed): a reload's frames would also draw the avatar on show,
// which is the frame's cost, not the import's. Frames run back to back at a 1/30 s step: the
// figure is the stage's work, not a wall clock's pacing; at 30 frames a second the answer would
// come with the first frame after that work. Left out: the upload to a real GPU (the software
// rasteriser copies the pixels). The answer's frame goes on to draw the new avatar, which costs
// what every frame with it on show costs (on the software rasteriser tens of milliseconds for
// the large sample): the span to that frame's end is shown beside the figure. Also the processor
// time of both sides (every thread of the process): where the machine is busy with other work,
// that is what the wall times follow.
//
// Then a soak, in a fresh process of its own: the resident memory after the first load and after
// 40 reloads over the avatar on show, each measured 30 frames after the answer.

#include "Bench/Support/FreshProcess.h"
#include "Host/StageApi.h"

#include <GLES3/gl3.h>
#include <stb/stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float step = 1.0f / 30;
constexpr int maxImportFrames = 5000;
constexpr int soakReloads = 40;
constexpr int settleFrames = 30;

const std::map<std::string, std::filesystem::path> Avatars = {
    {"Godette", std::filesystem::path(STAGE_SOURCE_DIR) / "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm"},
    {"SampleAvatarLarge", std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatarLarge.vrm"},
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the whole process (every thread, user and system) so far.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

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
    std::atomic<std::size_t> decoded{0};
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
    return decoded == model.images.size();
}

struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};

class BenchStage {
public:
    BenchStage() {
        stage_config config;
        stage_config_init(&config);
        config.assets_dir = STAGE_ASSETS_DIR;
        handle_.reset(stage_create(&config));
        if (!handle_) throw std::runtime_error("no stage");
        stage_bridge bridge{};
        bridge.onVrmLoadedFromPath = [](void* user, const char*) {
            auto* self = static_cast<BenchStage*>(user);
            ++self->answers_;
            self->answeredAt_ = Clock::now();
        };
        bridge.onFailedToLoadVrmFromPath = [](void* user, const char*) {
            auto* self = static_cast<BenchStage*>(user);
            ++self->answers_;
            ++self->failures_;
        };
        stage_set_bridge(handle_.get(), &bridge, this);
        stage_send_message(handle_.get(), "MainCamera", "InitScreenResolution", R"({"width":360,"height":640})");
        Frame();
    }

    void Frame() {
        stage_run_frame(handle_.get(), step);
        glFinish();
    }

    // From the message to the end of the answer's frame; negative when the load failed. cpuMs:
    // the processor time over the same span; answerMs: the time to the answer itself.
    double Import(const std::filesystem::path& path, bool clearFirst = true, double* cpuMs = nullptr,
                  double* answerMs = nullptr) {
        if (clearFirst) {
            stage_send_message(handle_.get(), "Avatar", "ClearVRM", "");
            Frame();
        }
        const int before = answers_, failedBefore = failures_;
        const auto start = Clock::now();
        const double cpuStart = CpuMs();
        stage_send_message(handle_.get(), "Avatar", "LoadVRMFromPath", path.c_str());
        for (lastFrames = 0; answers_ == before && lastFrames < maxImportFrames; ++lastFrames) Frame();
        const double ms = Ms(Clock::now() - start);
        if (cpuMs) *cpuMs = CpuMs() - cpuStart;
        if (answerMs) *answerMs = Ms(answeredAt_ - start);
        return answers_ == before || failures_ != failedBefore ? -1 : ms;
    }

    // Processor time of an idle frame (no avatar), over 60 of them.
    double IdleFrameCpuMs() {
        const double start = CpuMs();
        for (int i = 0; i < 60; ++i) Frame();
        return (CpuMs() - start) / 60;
    }

    int lastFrames = 0; // frames the last import took

private:
    std::unique_ptr<stage_t, StageDeleter> handle_;
    int answers_ = 0, failures_ = 0;
    Clock::time_point answeredAt_;
};

// The first load, then reloads over the avatar on show, as a streamer changes avatars.
int Soak(const std::string& name, const std::filesystem::path& path) {
    BenchStage stage;
    // Measured once the frames after the answer have run, as a host keeps drawing.
    auto settle = [&] {
        for (int i = 0; i < settleFrames; ++i) stage.Frame();
    };
    if (stage.Import(path, false) < 0) return 1;
    settle();
    const double first = BenchSupport::ResidentMiB();
    for (int i = 0; i < soakReloads; ++i)
        if (stage.Import(path, false) < 0) return 1;
    settle();
    std::printf("%s rss_first_mib %.1f rss_soak_mib %.1f\n", name.c_str(), first, BenchSupport::ResidentMiB());
    return 0;
}

// One avatar in this process: prints one line of figures.
int Child(const std::string& name, const std::filesystem::path& path, int rounds) {
    BenchStage stage;
    const double idleFrameCpu = stage.IdleFrameCpuMs();
    double imports = 0, baselines = 0, firstImport = 0, firstBaseline = 0, importCpu = 0, baselineCpu = 0;
    double frameCpu = 0; // what the import's frames would have cost without it
    double toAnswers = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                double cpu = 0, toAnswer = 0;
                const double ms = stage.Import(path, true, &cpu, &toAnswer);
                toAnswers += toAnswer;
                importCpu += cpu;
                frameCpu += stage.lastFrames * idleFrameCpu;
                if (ms < 0) {
                    std::printf("%s: the import failed\n", name.c_str());
                    return 1;
                }
                imports += ms;
                if (round == 0) firstImport = ms;
            } else {
                const auto start = Clock::now();
                const double cpuStart = CpuMs();
                if (!Baseline(path)) {
                    std::printf("%s: the baseline failed\n", name.c_str());
                    return 1;
                }
                const double ms = Ms(Clock::now() - start);
                baselineCpu += CpuMs() - cpuStart;
                baselines += ms;
                if (round == 0) firstBaseline = ms;
            }
        }
    }
    std::printf("%s import_ms %.3f baseline_ms %.3f first_import_ms %.3f first_baseline_ms %.3f import_cpu_ms %.3f "
                "baseline_cpu_ms %.3f idle_frames_cpu_ms %.3f answer_ms %.3f\n",
                name.c_str(), imports / rounds, baselines / rounds, firstImport, firstBaseline, importCpu / rounds,
                baselineCpu / rounds, frameCpu / rounds, toAnswers / rounds);
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (argc >= 3 && (std::string(argv[1]) == "--child" || std::string(argv[1]) == "--soak-child")) {
        auto it = Avatars.find(argv[2]);
        if (it == Avatars.end()) return 2;
        if (std::string(argv[1]) == "--soak-child") return Soak(it->first, it->second);
        return Child(it->first, it->second, argc > 3 ? std::max(1, std::atoi(argv[3])) : 4);
    }
    // --processes N --rounds N; the benchmark runner's short setting means fewer of both.
    int processes = 5, rounds = 4;
    bool soak = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--processes" && i + 1 < argc) processes = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-soak") soak = false;
        else if (a.rfind("--benchmark_min_time=", 0) == 0) processes = rounds = 2;
    }
    std::printf("LP_NUM_THREADS=%s, 360x640, frames back to back at 1/30 s, each with glFinish; %d fresh processes "
                "an avatar, %d imports and %d baselines alternating in each\n",
                std::getenv("LP_NUM_THREADS"), processes, rounds, rounds);
    int status = 0;
    for (const auto& [name, path] : Avatars) {
        if (!std::filesystem::exists(path)) {
            std::printf("%s: skipped, %s not found\n", name.c_str(), path.string().c_str());
            continue;
        }
        std::vector<double> ratios, imports, baselines, firstImports, firstRatios, importCpu, baselineCpu, frameCpu;
        std::vector<double> answerRatios, answers;
        for (int p = 0; p < processes; ++p) {
            const std::string line = BenchSupport::RunFreshProcess(argv[0], {"--child", name, std::to_string(rounds)});
            auto v = BenchSupport::ParseFigures(line);
            if (v.empty()) {
                std::printf("%s: %s", name.c_str(), line.empty() ? "no answer\n" : line.c_str());
                status = 1;
                break;
            }
            ratios.push_back(v["import_ms"] / v["baseline_ms"]);
            imports.push_back(v["import_ms"]);
            baselines.push_back(v["baseline_ms"]);
            firstImports.push_back(v["first_import_ms"]);
            firstRatios.push_back(v["first_import_ms"] / v["first_baseline_ms"]);
            importCpu.push_back(v["import_cpu_ms"]);
            baselineCpu.push_back(v["baseline_cpu_ms"]);
            frameCpu.push_back(v["idle_frames_cpu_ms"]);
            answers.push_back(v["answer_ms"]);
            answerRatios.push_back(v["answer_ms"] / v["baseline_ms"]);
        }
        if (ratios.empty()) continue;
        // The import ends with its answer; the answer's frame then draws the new avatar, which
        // costs what every frame with it on show costs (the frame goal's part, not the import's).
        const double ratio = Median(answerRatios);
        std::printf("%s: import (to the answer) %.1f ms / baseline %.1f ms = %.2f (goal at most 1.2)%s, median of %zu "
                    "processes (%.2f to %.2f)\n",
                    name.c_str(), Median(answers), Median(baselines), ratio, ratio > 1.2 ? " !" : "",
                    answerRatios.size(), *std::min_element(answerRatios.begin(), answerRatios.end()),
                    *std::max_element(answerRatios.begin(), answerRatios.end()));
        std::printf("%s: to the end of the answer's frame, which draws the new avatar, %.1f ms = %.2f x the baseline "
                    "(%.2f to %.2f), that frame's rest %.1f ms; first import of a process %.1f ms, %.2f x the "
                    "baseline after it\n",
                    name.c_str(), Median(imports), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), Median(imports) - Median(answers),
                    Median(firstImports), Median(firstRatios));
        // On a machine shared with other work the process gets a share of the cores: then the
        // processor time both sides spend decides the wall time more than their parallelism.
        // Frames run back to back here; of the import's processor time, this much is what as many
        // frames without an import cost (rendering the empty stage), which a 30 fps host spreads out.
        std::printf("%s: processor time (all threads) import %.1f ms / baseline %.1f ms = %.2f; of it %.1f ms is "
                    "what as many idle frames cost\n",
                    name.c_str(), Median(importCpu), Median(baselineCpu), Median(importCpu) / Median(baselineCpu),
                    Median(frameCpu));
        if (!soak) continue;
        const std::string line = BenchSupport::RunFreshProcess(argv[0], {"--soak-child", name});
        auto v = BenchSupport::ParseFigures(line);
        if (v.empty()) {
            std::printf("%s soak: %s", name.c_str(), line.empty() ? "no answer\n" : line.c_str());
            status = 1;
            continue;
        }
        const double growth = v["rss_soak_mib"] / v["rss_first_mib"];
        std::printf(
            "%s: resident memory after the first load %.1f MiB, after %d reloads %.1f MiB: %.2f x (goal at most "
            "1.15)%s\n",
            name.c_str(), v["rss_first_mib"], soakReloads, v["rss_soak_mib"], growth, growth > 1.15 ? " !" : "");
    }
    return status;
}
