// Avatar loads on a running stage, as a streamer changes avatars live: every frame from the
// LoadVRMFromPath message to 30 frames after onVrmLoadedFromPath, each stage_run_frame timed
// with glFinish at its end (the host's compositor waits for the picture). Against the median
// idle frame of the same process. Cases: the first load in a fresh process and a reload of the
// same file in it; then the file's bytes handed to the loader inside a frame, as a finished
// download does, with no avatar on show, against a frame that parses them on the main thread.
// Also the stage's start-up (stage_create and its first frame) and, as a soak, the resident
// memory after the first load and after 40 reloads.
//
// Every avatar runs in a fresh process of its own (this program started again with --child), at
// 360x640 with LP_NUM_THREADS=2 (unless set), so that the software rasteriser does not decide
// the figures. Frames run back to back at a 1/30 s step: the figures are the stage's work, not a
// wall clock's pacing. Left out: the host's own frame work and the upload to a real GPU.

#include "Bench/Support/FreshProcess.h"
#include "Engine/Core/FileAccess.h"
#include "Engine/Platform/HostInterop.h"
#include "Host/Stage.h"
#include "Host/StageApi.h"
#include "Host/StageHandle.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Vrm/ParsedGlb.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float step = 1.0f / 30;
constexpr double goalMs = 1000.0 / 60;
constexpr int framesAfterLoad = 30;
constexpr int idleFrames = 90;
constexpr int soakReloads = 40;
// Back to back, a frame without an avatar takes a fraction of a millisecond: a count of frames
// would give up on a parse that a loaded machine slows down.
constexpr std::chrono::seconds maxLoadTime(120);

const std::map<std::string, std::filesystem::path> Avatars = {
    {"Godette", std::filesystem::path(STAGE_SOURCE_DIR) / "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm"},
    {"SampleAvatarLarge", std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatarLarge.vrm"},
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the load answers; every other call is dropped (a recording host would grow).
class CountingHost : public Engine::HostInterop {
public:
    void Invoke(std::string_view, std::string_view method, std::span<const Engine::HostValue>) override {
        if (method == "onVrmLoadedFromPath") ++loaded;
        if (method == "onFailedToLoadVrmFromPath") ++failed;
    }
    bool HasClass(std::string_view) override { return true; }
    int loaded = 0, failed = 0;
};

struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};

class BenchStage {
public:
    BenchStage() {
        const auto start = Clock::now();
        stage_config config;
        stage_config_init(&config);
        config.assets_dir = STAGE_ASSETS_DIR;
        handle_.reset(stage_create(&config));
        if (!handle_) throw std::runtime_error("no stage");
        Host::StageOf(handle_.get())->SetHostInterop(&host_);
        stage_send_message(handle_.get(), "MainCamera", "InitScreenResolution", R"({"width":360,"height":640})");
        startupMs = Frame();
        startupMs += Ms(Clock::now() - start) - startupMs;
    }

    double Frame() {
        const auto start = Clock::now();
        stage_run_frame(handle_.get(), step);
        glFinish();
        return Ms(Clock::now() - start);
    }

    double MedianIdle() {
        std::vector<double> frames;
        for (int i = 0; i < idleFrames; ++i) frames.push_back(Frame());
        std::nth_element(frames.begin(), frames.begin() + idleFrames / 2, frames.end());
        return frames[idleFrames / 2];
    }

    // The frames of one load, from the message to 30 frames after the answer; empty on failure.
    std::vector<double> Load(const std::filesystem::path& path, std::size_t* answerFrame = nullptr) {
        const int before = host_.loaded + host_.failed;
        stage_send_message(handle_.get(), "Avatar", "LoadVRMFromPath", path.c_str());
        std::vector<double> frames;
        const auto start = Clock::now();
        while (host_.loaded + host_.failed == before && Clock::now() - start < maxLoadTime) frames.push_back(Frame());
        if (host_.failed > 0 || host_.loaded == before - host_.failed) return {};
        if (answerFrame) *answerFrame = frames.size() - 1;
        for (int i = 0; i < framesAfterLoad; ++i) frames.push_back(Frame());
        return frames;
    }

    // Takes the avatar off the stage: a shown avatar's drawing would hide the load's own frame.
    void ClearAvatar() {
        stage_send_message(handle_.get(), "Avatar", "ClearVRM", "");
        for (int i = 0; i < 5; ++i) Frame();
    }

    // The bytes handed over inside a frame (moved, as a download's): the frames until the answer;
    // empty on failure.
    std::vector<double> LoadBytes(std::vector<std::uint8_t> bytes) {
        auto& runtime = Host::StageOf(handle_.get())->GetRuntime();
        int answer = 0; // 1 loaded, -1 failed
        runtime.Post([&, moved = std::move(bytes)]() mutable {
            auto fail = [&](std::exception_ptr) { answer = -1; };
            runtime.FindComponent<DorozarIvazAvatar::AvatarLoader>()->LoadVrmAsync(
                std::move(moved), [&](Engine::SceneObject&) { answer = 1; }, fail, true, fail);
        });
        std::vector<double> frames;
        const auto start = Clock::now();
        while (answer == 0 && Clock::now() - start < maxLoadTime) frames.push_back(Frame());
        return answer == 1 ? frames : std::vector<double>{};
    }

    // The same bytes parsed on the main thread inside a frame.
    double ParseInFrame(const std::vector<std::uint8_t>& bytes) {
        Host::StageOf(handle_.get())->GetRuntime().Post([&] { (void)Vrm::ParsedGlb::Parse(bytes); });
        return Frame();
    }

    double startupMs = 0;

private:
    CountingHost host_;
    std::unique_ptr<stage_t, StageDeleter> handle_;
};

// One avatar in this process: prints one line of figures.
int Child(const std::string& name, const std::filesystem::path& path, int reloads) {
    BenchStage stage;
    const double idle = stage.MedianIdle();
    std::size_t firstAnswer = 0, reloadAnswer = 0;
    const auto first = stage.Load(path, &firstAnswer);
    const double afterFirst = BenchSupport::ResidentMiB();
    const double shown = stage.MedianIdle();
    const auto reload = stage.Load(path, &reloadAnswer);
    if (first.empty() || reload.empty()) {
        std::printf("%s failed\n", name.c_str());
        return 1;
    }
    for (int i = 1; i < reloads; ++i) {
        if (stage.Load(path).empty()) {
            std::printf("%s soak failed\n", name.c_str());
            return 1;
        }
    }
    const double afterSoak = BenchSupport::ResidentMiB();
    const double idleAfter = stage.MedianIdle();
    const auto bytes = Engine::ReadFileBytes(path);
    stage.ClearAvatar();
    const double mainParse = stage.ParseInFrame(bytes);
    const auto bytesLoad = stage.LoadBytes(bytes);
    if (bytesLoad.empty()) {
        std::printf("%s bytes load failed\n", name.c_str());
        return 1;
    }
    auto worst = [](const std::vector<double>& f) { return *std::max_element(f.begin(), f.end()); };
    // Until the answer the new avatar is not drawn: those frames are the load's alone.
    auto worstBefore = [](const std::vector<double>& f, std::size_t answer) {
        return *std::max_element(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(answer));
    };
    auto over = [](const std::vector<double>& f) {
        return std::count_if(f.begin(), f.end(), [](double ms) { return ms > goalMs; });
    };
    // From the message to the end of the answer's frame (frames run back to back).
    auto toAnswer = [](const std::vector<double>& f, std::size_t answer) {
        return std::accumulate(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(answer) + 1, 0.0);
    };
    // The worst frame's place, counted from the answer's frame (negative before it).
    auto worstAt = [](const std::vector<double>& f, std::size_t answer) {
        return static_cast<double>(std::max_element(f.begin(), f.end()) - f.begin()) - static_cast<double>(answer);
    };
    std::printf(
        "%s startup_ms %.1f idle_ms %.2f shown_ms %.2f shown_after_ms %.2f first_frames %zu  first_loading_ms "
        "%.1f first_worst_ms %.1f first_over %ld first_receive_ms %.1f first_answer_ms %.1f first_worst_at %.0f "
        "reload_frames %zu reload_loading_ms %.1f reload_worst_ms %.1f reload_over %ld reload_receive_ms %.1f "
        "reload_answer_ms %.1f reload_worst_at %.0f rss_first_mib %.1f rss_soak_mib %.1f reloads %d bytes_receive_ms "
        "%.1f bytes_loading_ms %.1f main_parse_ms %.1f first_to_answer_ms %.1f reload_to_answer_ms %.1f\n",
        name.c_str(), stage.startupMs, idle, shown, idleAfter, first.size(), worstBefore(first, firstAnswer),
        worst(first), over(first), first.front(), first[firstAnswer], worstAt(first, firstAnswer), reload.size(),
        worstBefore(reload, reloadAnswer), worst(reload), over(reload), reload.front(), reload[reloadAnswer],
        worstAt(reload, reloadAnswer), afterFirst, afterSoak, reloads, bytesLoad.front(),
        worstBefore(bytesLoad, bytesLoad.size() - 1), mainParse, toAnswer(first, firstAnswer),
        toAnswer(reload, reloadAnswer));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (argc == 4 && std::string(argv[1]) == "--child") {
        auto it = Avatars.find(argv[2]);
        return it == Avatars.end() ? 2 : Child(it->first, it->second, std::max(1, std::atoi(argv[3])));
    }
    // --no-soak: one reload, no resident memory figure; --avatar NAME: that one only. Other flags
    // (the benchmark runner's) do not apply here.
    int reloads = soakReloads;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-soak") reloads = 1;
        else if (a == "--avatar" && i + 1 < argc) only = argv[++i];
    }
    std::printf("LP_NUM_THREADS=%s, 360x640, frames back to back at 1/30 s, each with glFinish\n",
                std::getenv("LP_NUM_THREADS"));
    int status = 0;
    for (const auto& [name, path] : Avatars) {
        if (!only.empty() && name != only) continue;
        if (!std::filesystem::exists(path)) {
            std::printf("%s: skipped, %s not found\n", name.c_str(), path.string().c_str());
            continue;
        }
        const std::string line = BenchSupport::RunFreshProcess(argv[0], {"--child", name, std::to_string(reloads)});
        auto v = BenchSupport::ParseFigures(line);
        if (v.empty()) {
            std::printf("%s: %s", name.c_str(), line.empty() ? "no answer\n" : line.c_str());
            status = 1;
            continue;
        }
        const double idle = v["idle_ms"];
        std::printf("%s (fresh process)\n", name.c_str());
        std::printf("  stage start-up (stage_create and its first frame) %.1f ms\n", v["startup_ms"]);
        std::printf(
            "  median idle frame %.2f ms without an avatar, %.2f ms with it shown (%.2f ms after the reloads)\n", idle,
            v["shown_ms"], v["shown_after_ms"]);
        for (const char* load : {"first", "reload"}) {
            const std::string k(load);
            const double worst = v[k + "_worst_ms"], loading = v[k + "_loading_ms"];
            std::printf(
                "  %-6s load: %4.0f frames; until the answer worst %6.1f ms = %5.1f x idle (goal at most %.1f)%s; "
                "with the answer's frame and %d after worst %6.1f ms = %5.1f x idle, %.2f x the shown "
                "avatar's median, %3.0f frames over %.1f ms\n",
                load, v[k + "_frames"], loading, loading / idle, goalMs, loading > goalMs ? " !" : "", framesAfterLoad,
                worst, worst / idle, worst / v["shown_ms"], v[k + "_over"], goalMs);
            const int at = static_cast<int>(v[k + "_worst_at"]);
            const std::string place = at == 0  ? "is the answer's"
                                      : at < 0 ? std::to_string(-at) + " before the answer's"
                                               : std::to_string(at) + " after the answer's";
            std::printf("         the receiving frame %.1f ms, the answer's frame (the first drawn) %.1f ms; the worst "
                        "frame %s; the answer %.0f ms after the message\n",
                        v[k + "_receive_ms"], v[k + "_answer_ms"], place.c_str(), v[k + "_to_answer_ms"]);
        }
        std::printf("  bytes load (a download's, after the reloads, no avatar shown): the receiving frame %.1f ms, "
                    "worst before the answer's %.1f ms; a frame that parses them on the main thread %.1f ms\n",
                    v["bytes_receive_ms"], v["bytes_loading_ms"], v["main_parse_ms"]);
        if (reloads == 1) continue;
        const double ratio = v["rss_soak_mib"] / v["rss_first_mib"];
        std::printf("  resident memory after the first load %.1f MiB, after %d reloads %.1f MiB: %.2f x (goal at most "
                    "1.15)%s\n",
                    v["rss_first_mib"], soakReloads, v["rss_soak_mib"], ratio, ratio > 1.15 ? " !" : "");
    }
    return status;
}
