// The runner with a real avatar: hand-overs, frame dumps and the avatar, camera and screen traces.

#include "RunStage.h"

#include "Engine/Math/Types.h"
#include "Engine/Rendering/Image.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

using nlohmann::json;

namespace {

const std::string godette = "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm";
const std::string sampleAvatar = STAGE_BINARY_DIR "/assets/SampleAvatar.vrm";

// A fresh directory for one run's frames, removed with the test.
class OutDirectory {
public:
    OutDirectory() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("dorozar-frames-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
    }
    ~OutDirectory() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        if (std::filesystem::is_directory(path_))
            for (const auto& entry : std::filesystem::directory_iterator(path_)) names.insert(entry.path().filename());
        return names;
    }

private:
    std::filesystem::path path_;
};

// The lines of one trace kind, frame by frame (frame N at index N - 1).
std::vector<json> Kind(const StageRun& run, const std::string& kind) {
    std::vector<json> values;
    for (const auto& line : run.lines)
        if (line.contains(kind)) values.push_back(line[kind]);
    return values;
}

std::vector<json> Calls(const StageRun& run, const std::string& method) {
    std::vector<json> calls;
    for (const auto& line : run.bridge)
        if (line["bridge"] == method) calls.push_back(line);
    return calls;
}

glm::vec3 Vec(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }
Engine::Quaternion Quat(const json& a) {
    return Engine::Quat(a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>());
}

std::array<int, 3> Pixel(const Engine::Image& image, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

bool Near(std::array<int, 3> a, std::array<int, 3> b) {
    return std::abs(a[0] - b[0]) <= 3 && std::abs(a[1] - b[1]) <= 3 && std::abs(a[2] - b[2]) <= 3;
}

// The stage camera's clear colour (Assets/Scenes/Stage.json: 0.18, 0.2, 0.26).
constexpr std::array<int, 3> clearColour{46, 51, 66};

} // namespace

// Without --realtime the avatar's import and its image decoding finish before the frames that
// wait for them, so the avatar arrives on the same frame however busy the machine is.
TEST(RunnerAvatar, AFixedStepRunPutsTheAvatarsArrivalOnTheSameFrameEveryTime) {
    for (const std::string& file : {sampleAvatar, godette}) {
        if (!std::filesystem::exists(file)) {
            std::cout << "no file at " << file << "; that avatar is not run\n";
            continue;
        }
        std::set<int> arrivals;
        for (int run = 0; run < 3; ++run) {
            const StageRun r = RunStage({"--avatar", file, "--frames", "30", "--size", "90x160"});
            ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
            const auto loaded = Calls(r, "onVrmLoadedFromPath");
            ASSERT_EQ(loaded.size(), 1u) << file << "\n" << r.stdoutText;
            arrivals.insert(loaded[0]["frame"].get<int>());
        }
        EXPECT_EQ(arrivals.size(), 1u) << file << " arrived on " << ::testing::PrintToString(arrivals);
    }
}

TEST(RunnerAvatar, LoadsHandsOverAndWritesTheFrames) {
    if (!std::filesystem::exists(godette)) GTEST_SKIP() << "no external fixtures at " << godette;
    OutDirectory out;
    // 3 frames load the avatar on a fast build; the longer run leaves room for slow or busy ones.
    const StageRun run = RunStage({"--avatar", godette, "--frames", "90", "--every", "30", "--out", out.Path().string(),
                                   "--trace", "camera,screen,bones"});
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;

    const auto fullscreen = Calls(run, "onChangedFullscreen");
    ASSERT_FALSE(fullscreen.empty());
    EXPECT_EQ(fullscreen[0], json::parse(R"({"frame":1,"bridge":"onChangedFullscreen","args":[false]})"));
    const auto loaded = Calls(run, "onVrmLoadedFromPath");
    ASSERT_EQ(loaded.size(), 1u) << run.stdoutText;
    EXPECT_EQ(loaded[0]["args"], json::array({godette}));
    const int loadedFrame = loaded[0]["frame"];

    // The resolution is set before frame 1, so every frame is handed over, always the same texture.
    const auto handOvers = Calls(run, "onUpdateFrame");
    ASSERT_EQ(handOvers.size(), 90u);
    for (std::size_t i = 0; i < handOvers.size(); ++i) {
        EXPECT_EQ(handOvers[i]["frame"], i + 1);
        EXPECT_EQ(handOvers[i]["args"][0], 720);
        EXPECT_EQ(handOvers[i]["args"][1], 1280);
        EXPECT_GT(handOvers[i]["args"][2].get<int>(), 0);
        EXPECT_EQ(handOvers[i]["args"][2], handOvers[0]["args"][2]);
    }

    const auto screens = Kind(run, "screen");
    ASSERT_EQ(screens.size(), 90u);
    EXPECT_EQ(
        screens.back(),
        json::parse(R"({"width":720,"height":1280,"fullScreen":false,"orientation":"Portrait","display":[720,1280]})"));

    // After framing, the camera has the avatar's head in view and sees its face.
    const json camera = Kind(run, "camera").back();
    const json head = Kind(run, "bones").back()["Head"];
    ASSERT_TRUE(camera.is_object() && head.is_object()) << run.stdoutText;
    const glm::vec3 cameraPosition = Vec(camera["position"]);
    const glm::vec3 toHead = glm::normalize(Vec(head["position"]) - cameraPosition);
    const glm::vec3 looking = Quat(camera["rotation"]) * glm::vec3(0, 0, 1);
    const float halfFov = glm::radians(camera["fov"].get<float>() / 2);
    EXPECT_GT(glm::dot(toHead, looking), std::cos(halfFov)) << "the head is outside the picture";
    EXPECT_LT(glm::dot(Quat(head["rotation"]) * glm::vec3(0, 0, 1), toHead), 0) << "the avatar faces away";

    EXPECT_EQ(out.Files(), (std::set<std::string>{"frame_000030.png", "frame_000060.png", "frame_000090.png"}));
    for (const auto& name : out.Files()) {
        const Engine::Image image = Engine::ReadImageFile(out.Path() / name);
        EXPECT_EQ(image.width, 720) << name;
        EXPECT_EQ(image.height, 1280) << name;
    }
    // Upright, as the host shows it: empty stage in the top corner, the avatar's body at the bottom.
    ASSERT_LE(loadedFrame, 90);
    const Engine::Image last = Engine::ReadImageFile(out.Path() / "frame_000090.png");
    EXPECT_TRUE(Near(Pixel(last, 0, 0), clearColour));
    EXPECT_FALSE(Near(Pixel(last, 360, 1270), clearColour));
}

TEST(RunnerAvatar, ScreenSizeAndDisplayDecideTheHandOver) {
    const struct {
        std::vector<std::string> args;
        json screen;
        json handOver; // arguments without the handle; null: no hand-over
    } cases[] = {
        {{},
         json::parse(R"({"width":720,"height":1280,"fullScreen":false,"orientation":"Portrait","display":[720,1280]})"),
         json::array({720, 1280})},
        {{"--size", "360x640"},
         json::parse(R"({"width":360,"height":640,"fullScreen":false,"orientation":"Portrait","display":[360,640]})"),
         json::array({360, 640})},
        // A display that cannot show the asked size: the screen takes the display's, the frame is not handed over.
        {{"--size", "720x1280", "--display", "640x480"},
         json::parse(R"({"width":640,"height":480,"fullScreen":false,"orientation":"Portrait","display":[640,480]})"),
         nullptr},
    };
    for (const auto& c : cases) {
        OutDirectory out;
        std::vector<std::string> args{"--frames", "3", "--trace", "screen", "--out", out.Path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const StageRun run = RunStage(args);
        ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
        const auto screens = Kind(run, "screen");
        ASSERT_EQ(screens.size(), 3u);
        for (const auto& screen : screens) EXPECT_EQ(screen, c.screen) << run.stdoutText;
        const auto handOvers = Calls(run, "onUpdateFrame");
        if (c.handOver.is_null()) {
            EXPECT_TRUE(handOvers.empty()) << run.stdoutText;
            EXPECT_TRUE(out.Files().empty());
            continue;
        }
        ASSERT_EQ(handOvers.size(), 3u);
        for (const auto& call : handOvers) {
            EXPECT_EQ(call["args"][0], c.handOver[0]);
            EXPECT_EQ(call["args"][1], c.handOver[1]);
        }
        ASSERT_EQ(out.Files().size(), 3u);
        const Engine::Image first = Engine::ReadImageFile(out.Path() / "frame_000001.png");
        EXPECT_EQ(first.width, c.handOver[0]);
        EXPECT_EQ(first.height, c.handOver[1]);
        EXPECT_TRUE(Near(Pixel(first, first.width / 2, first.height / 2), clearColour)) << "no avatar, an empty stage";
    }
}

TEST(RunnerAvatar, AvatarTracesAreNullUntilTheAvatarArrives) {
    // The messages wait for the avatar, however long its import takes on this machine.
    const std::string script =
        R"({"after":"onVrmLoadedFromPath","object":"NativeMessageEventProvider","method":"ReceiveBlendShapeJoyNormalized","arg":"0.75"})"
        "\n" +
        ProviderLine("SetWaitMotion", "POSE05");
    const StageRun run =
        RunStage({"--avatar", sampleAvatar, "--size", "180x320", "--trace", "blendshapes,bones,animator"}, script);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const auto loaded = Calls(run, "onVrmLoadedFromPath");
    ASSERT_EQ(loaded.size(), 1u);
    const std::size_t loadedFrame = loaded[0]["frame"];
    ASSERT_GT(loadedFrame, 1u) << "loading takes frames";
    const std::size_t joyFrame = loadedFrame + 1, waitFrame = loadedFrame + 2;
    const std::size_t frames = waitFrame + 30; // one second past the last line

    const auto faces = Kind(run, "blendshapes"), bones = Kind(run, "bones"), animators = Kind(run, "animator");
    ASSERT_EQ(faces.size(), frames);
    ASSERT_EQ(bones.size(), frames);
    ASSERT_EQ(animators.size(), frames);
    for (std::size_t frame = 1; frame < loadedFrame; ++frame) {
        EXPECT_TRUE(faces[frame - 1].is_null()) << frame;
        EXPECT_TRUE(bones[frame - 1].is_null()) << frame;
        EXPECT_TRUE(animators[frame - 1].is_null()) << frame;
    }

    // From the frame it is announced in: the presets and bones in their documented order.
    std::istringstream text(run.stdoutText);
    std::vector<std::string> presetOrder, boneOrder;
    for (std::string line; std::getline(text, line);) {
        const auto value = nlohmann::ordered_json::parse(line);
        if (value["frame"] != loadedFrame) continue;
        if (value.contains("blendshapes"))
            for (const auto& [key, weight] : value["blendshapes"].items()) presetOrder.push_back(key);
        if (value.contains("bones"))
            for (const auto& [key, pose] : value["bones"].items()) boneOrder.push_back(key);
    }
    EXPECT_EQ(presetOrder, (std::vector<std::string>{"Neutral", "A", "I", "U", "E", "O", "Blink", "Blink_L", "Blink_R",
                                                     "Joy", "Angry", "Sorrow", "Fun"}));
    EXPECT_EQ(boneOrder, (std::vector<std::string>{"Hips", "Spine", "Chest", "Neck", "Head"}));
    const json& pose = bones[loadedFrame - 1];
    float below = -1e9f;
    for (const char* bone : {"Hips", "Spine", "Chest", "Neck", "Head"}) {
        ASSERT_TRUE(pose[bone].is_object()) << bone;
        EXPECT_EQ(pose[bone]["rotation"].size(), 4u);
        const float height = Vec(pose[bone]["position"]).y;
        EXPECT_GT(height, below) << bone << " stands above the bone before it";
        below = height;
    }
    EXPECT_EQ(animators[loadedFrame - 1], json::parse(R"({"state":"WAIT00","WaitMotion":0,"crossFading":false})"));

    // Read back from the proxy: the emotion with its complement in Neutral.
    EXPECT_EQ(faces[joyFrame - 1]["Joy"], 0.75);
    EXPECT_EQ(faces[joyFrame - 1]["Neutral"], 0.25);
    // The wait motion fades in over 0.3 s (9 frames): the playing state stays until it is done.
    EXPECT_EQ(animators[waitFrame - 1],
              json::parse(R"({"state":"WAIT00","WaitMotion":4,"crossFading":true,"next":"POSE05"})"));
    EXPECT_EQ(animators[waitFrame + 11], json::parse(R"({"state":"POSE05","WaitMotion":4,"crossFading":false})"));
}

TEST(RunnerScript, ALineWaitsForItsBridgeCallAndTheLaterLinesMoveWithIt) {
    // The motion waits for the avatar; the emote reset one frame later and the volume at frame 5
    // keep their places after it.
    const std::string script =
        R"({"after":"onVrmLoadedFromPath","object":"NativeMessageEventProvider","method":"PlayMotion","arg":"WIN00"})"
        "\n" +
        ProviderLine("InitEmote", "") + ProviderLine("ReceiveNormalizedVolume", "0.5", 5);
    const StageRun run = RunStage({"--avatar", sampleAvatar, "--trace", "inputs"}, script);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const auto loaded = Calls(run, "onVrmLoadedFromPath");
    ASSERT_EQ(loaded.size(), 1u);
    const int waited = loaded[0]["frame"];
    ASSERT_GT(waited, 1) << "loading takes frames";

    std::map<int, json> events;
    for (const auto& line : run.lines)
        if (!line["events"].empty()) events[line["frame"]] = line["events"];
    EXPECT_EQ(events, (std::map<int, json>{{waited + 1, json::parse(R"([["OnPlayMotion","WIN00"]])")},
                                           {waited + 2, json::parse(R"([["OnReceiveInitEmote",null]])")},
                                           {waited + 5, json::parse(R"([["OnReceiveNormalizedVolume",0.5]])")}}));
    EXPECT_EQ(run.lines.size(), static_cast<std::size_t>(waited + 5 + 30)) << "one second past the last line";

    // A call before the previous line ran does not count: this line waits to the end.
    const StageRun late =
        RunStage({"--trace", "inputs", "--frames", "8"}, ProviderLine("InitEmote", "", 3) + R"({"after":"onStart"})"
                                                                                            "\n");
    EXPECT_EQ(late.exitStatus, 0) << late.stderrText;
    EXPECT_EQ(late.lines.size(), 8u);
    EXPECT_NE(late.stderrText.find("the run ended at frame 8 before script line 2 ran (it waited for onStart)"),
              std::string::npos)
        << late.stderrText;
}
