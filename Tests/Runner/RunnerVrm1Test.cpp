// The same avatar as a VRM 0.x and as a VRM 1.0 file: the stage cannot tell them apart.

#include "RunStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using nlohmann::json;

namespace {

const std::string assets = STAGE_BINARY_DIR "/assets/";

// Trace values by frame, counted from the frame that announced the avatar (loads take a
// varying number of frames), for the kinds the comparison covers.
std::map<int, json> Traces(const StageRun& run) {
    int announced = -1;
    for (const auto& call : run.bridge)
        if (call["bridge"] == "onVrmLoadedFromPath") announced = call["frame"].get<int>();
    std::map<int, json> frames;
    if (announced < 0) return frames;
    for (const auto& line : run.lines) {
        const int frame = line["frame"].get<int>() - announced;
        if (frame <= 0) continue;
        for (const char* kind : {"blendshapes", "bones", "camera"})
            if (line.contains(kind)) frames[frame][kind] = line[kind];
    }
    return frames;
}

// The largest difference between two trace values of the same shape; a rotation may come
// with either sign.
double Difference(const json& a, const json& b, const std::string& key = {}) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>());
    if (a.is_object() && b.is_object()) {
        double worst = a.size() == b.size() ? 0.0 : INFINITY;
        for (const auto& [k, v] : a.items()) worst = std::max(worst, b.contains(k) ? Difference(v, b[k], k) : INFINITY);
        return worst;
    }
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        double same = 0.0, flipped = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            same = std::max(same, Difference(a[i], b[i]));
            if (key == "rotation") flipped = std::max(flipped, std::abs(a[i].get<double>() + b[i].get<double>()));
        }
        return key == "rotation" ? std::min(same, flipped) : same;
    }
    return a == b ? 0.0 : INFINITY;
}

TEST(RunnerVrm1, TheVrm1SampleGivesTheSameTracesAsTheVrm0Sample) {
    std::ifstream file(STAGE_SOURCE_DIR "/Assets/Demo/performance.jsonl");
    std::stringstream script;
    script << file.rdbuf();
    ASSERT_FALSE(script.str().empty());

    auto run = [&](const std::string& avatar) {
        return RunStage({"--avatar", assets + avatar, "--trace", "blendshapes,bones,camera", "--var",
                         "BUILD=" STAGE_BINARY_DIR, "--size", "360x640"},
                        script.str());
    };
    const StageRun vrm0 = run("SampleAvatar.vrm");
    const StageRun vrm1 = run("SampleAvatarVrm1.vrm");
    ASSERT_EQ(vrm0.exitStatus, 0) << vrm0.stderrText;
    ASSERT_EQ(vrm1.exitStatus, 0) << vrm1.stderrText;
    const auto a = Traces(vrm0), b = Traces(vrm1);
    ASSERT_GT(a.size(), 200u) << vrm0.stderrText;
    ASSERT_EQ(a.size(), b.size());

    // Positions in metres, rotations and weights as numbers, the field of view in degrees.
    constexpr double tolerance = 1e-3;
    for (const auto& [frame, traces] : a) {
        const json& other = b.at(frame);
        for (const char* kind : {"blendshapes", "bones", "camera"})
            ASSERT_LE(Difference(traces[kind], other[kind]), tolerance)
                << kind << " differ " << frame << " frames after the announcement:\n  0.x: " << traces[kind]
                << "\n  1.0: " << other[kind];
    }
}

} // namespace

namespace {

// A VRM 1.0 file whose hips rest a quarter turn about Y and whose spine rests half a turn from
// them (the head with it): the head and spine rotators turn those bones from their own rest, not
// toward the identity.
TEST(RunnerVrm1, HeadAndSpineTurnFromARestThatIsNotTheIdentity) {
    const std::string file = "../shared/fixtures/vrm/external/blender-exporter-vrm1/4.5_blend_expression_migration.vrm";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixture not found: " << file;
    const std::string script =
        R"({"after": "onVrmLoadedFromPath"})"
        "\n"
        R"({"frame": 40, "object": "NativeMessageEventProvider", "method": "ReceiveNormalizedVolume", "arg": "0"})";
    const StageRun run = RunStage({"--avatar", file, "--trace", "bones", "--size", "360x640"}, script);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const json* last = nullptr;
    for (const auto& line : run.lines)
        if (line.contains("bones") && line["bones"].is_object()) last = &line["bones"];
    ASSERT_NE(last, nullptr) << run.stderrText;
    for (const char* bone : {"Head", "Spine"}) {
        const json& r = (*last)[bone]["rotation"];
        // At rest both are a quarter turn about Y in engine axes, (0, s, 0, s) with s = sqrt(1/2);
        // within 20 degrees of it the dot product stays above cos 10.
        const double s = std::sqrt(0.5);
        const double dot = s * r[1].get<double>() + s * r[3].get<double>();
        EXPECT_GT(std::abs(dot), 0.985) << bone << " " << r;
    }
}

} // namespace
