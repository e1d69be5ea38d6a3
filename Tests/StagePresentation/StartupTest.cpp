/*
 * Checks what a stage does from its first frame on: the start call to the host, carrying on
 * without the bridge class, the frame-rate readings with their label, and the material list taken
 * from a scene file. The tests run frames on a new rig and then read the bridge's record or
 * components found in the runtime. The two tests of the readings replace the real-time clock
 * before they add the checker, so each expected value can be worked out by hand.
 */
#include "StageRig.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Gui/Gui.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Rendering/ScreenTarget.h"
#include "Engine/Screen/Application.h"
#include "Scripts/Debug/FrameRateChecker.h"
#include "Scripts/HostBridge.h"
#include "Scripts/MaterialReferer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { rig = std::make_unique<StageRig>(); }

    Strings Methods() const {
        Strings methods;
        for (const auto& call : rig->bridge.Calls()) methods.push_back(call.method);
        return methods;
    }
    FrameRateChecker& AddChecker() { return rig->Runtime().Find("SceneInitializer")->AddComponent<FrameRateChecker>(); }

    std::unique_ptr<StageRig> rig;
};

TEST_F(StartupTest, TheHostHearsOfEachSceneStartOnce) {
    EXPECT_TRUE(rig->bridge.Calls().empty()) << "nothing before the first frame";
    rig->Frames(1);
    // Asserted, because the lines below index the first call.
    ASSERT_EQ(rig->bridge.CallsOf("onStart").size(), 1u) << "in the first frame";
    EXPECT_EQ(rig->bridge.CallsOf("onStart")[0].className, HostBridge::ClassName);
    EXPECT_TRUE(rig->bridge.CallsOf("onStart")[0].args.empty());
    rig->Frames(20);
    EXPECT_EQ(rig->bridge.CallsOf("onStart").size(), 1u);

    // Loads the same scene file into the same runtime. The bridge keeps its record, so the count
    // goes from 1 to 2.
    rig->Runtime().LoadScene(rig->stage.Options().SceneFile());
    rig->Frames(20);
    EXPECT_EQ(rig->bridge.CallsOf("onStart").size(), 2u) << "once more for the reloaded scene";
}

TEST_F(StartupTest, AHostWithoutTheBridgeClassDoesNotStopTheStage) {
    // Has to happen before the first frame, since that is when the start call goes out.
    rig->bridge.RemoveClass(std::string(HostBridge::ClassName));
    Engine::LogCapture log;
    rig->Frames(1);
    EXPECT_TRUE(log.Contains("OmbraBridgeObject"));
    // Sent after the failed call, to show that later messages are still delivered and acted on.
    rig->Queue("PerformanceManager", "SetPerformanceModeFromNative", "VERY_LOW");
    rig->Frames(2);
    EXPECT_EQ(Engine::Application::Of(rig->Runtime()).TargetFrameRate(), 20) << "the stage runs on";
}

// The real-time clock is the test's: each frame moves it on by the frame's length.
TEST_F(StartupTest, FrameRateReadingsFollowTheRealTimeClock) {
    double now = 3.0; // the scene starts three seconds after start-up
    // The clock reads `now` by reference, so the test moves time on just by changing the variable.
    rig->Runtime().GetTime().SetRealClock([&] { return now; });
    FrameRateChecker& checker = AddChecker();
    rig->Frames(1);
    EXPECT_NEAR(checker.Fps(), 1.0f / 3.0f, 1e-4f) << "the first reading counts from start-up";

    // Close to 30 frames a second, each frame a little longer than the last, so every reading
    // differs from the one before and each new reading shows.
    std::vector<float> readings;
    // Frames grow from 1/30 s by a thousandth of that each time. The 90 frames span about 3.13 s,
    // and at some 15 frames for each half second that makes 6 readings.
    for (int frame = 0; frame < 90; ++frame) {
        now += (1.0 / 30.0) * (1.0 + 0.001 * frame);
        rig->Frames(1);
        // A new reading can only be noticed as a change, so the value is compared exactly with the
        // last one kept, or with the 1/3 from start-up while the list is empty.
        if (checker.Fps() != (readings.empty() ? 1.0f / 3.0f : readings.back())) readings.push_back(checker.Fps());
    }
    EXPECT_EQ(readings.size(), 6u) << "one reading each half second";
    // The first reading covers 15 frames in 0.5035 s, about 29.8; the longer frames bring the last
    // one down to about 27.7, still within 1.5 of 29.
    for (float reading : readings) EXPECT_NEAR(reading, 29.0f, 1.5f);

    // A stall: one frame of two seconds reads as the frames since the last reading over it.
    now += 2.0;
    // With the one frame left over since the sixth reading, this makes 2 frames in about 2.04 s,
    // so roughly 1 frame a second.
    rig->Frames(1);
    EXPECT_LT(checker.Fps(), 10.0f);
}

TEST_F(StartupTest, NoReadingBeforeHalfASecondAndEachReadingRestartsFromAFreshClockValue) {
    // The clock gives these values in turn, one per read.
    const std::vector<double> values{0.1, 0.3, 0.6, 0.7, 1.2, 1.3, 1.5};
    std::size_t reads = 0;
    // Every read uses up a value, so the number and order of the checker's reads decide the
    // results. Once the list is used up the last value repeats, so an extra read shows in the
    // count below and does not throw.
    rig->Runtime().GetTime().SetRealClock([&] { return values.at(std::min(reads++, values.size() - 1)); });
    FrameRateChecker& checker = AddChecker();
    rig->Frames(1); // 0.1
    rig->Frames(1); // 0.3
    EXPECT_EQ(checker.Fps(), 0.0f) << "the label shows 0 until the first reading";
    rig->Frames(1); // 0.6: three frames over 0.6 s, then a fresh read of 0.7
    EXPECT_NEAR(checker.Fps(), 3 / 0.6f, 1e-4f);
    rig->Frames(1); // 1.2: one frame since 0.7
    EXPECT_NEAR(checker.Fps(), 1 / 0.5f, 1e-4f);
    // One read in each of the four frames and a fresh one after each of the two readings: 4 + 2 =
    // 6, so the final 1.5 is not reached.
    EXPECT_EQ(reads, 6u);
}

TEST_F(StartupTest, TheFrameRateLabelIsLargeAtTheTopLeft) {
    if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
    // Counts the pixels whose red, green and blue all exceed 200 in the rectangle from (x0, y0) up
    // to but not including (x1, y1).
    auto brightAt = [&](int x0, int y0, int x1, int y1) {
        auto& screen = Engine::ScreenTarget::Of(rig->Runtime());
        const auto pixels = Engine::ReadPixels(*screen.Texture());
        int bright = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Four bytes a pixel, row after row: on a screen 720 wide, column 3 of row 2
                // starts at (2 x 720 + 3) x 4 = 5772.
                const std::size_t i = (std::size_t(y) * std::size_t(screen.Width()) + std::size_t(x)) * 4;
                bright += pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200;
            }
        return bright;
    };
    rig->Frames(1);
    // Checked before the checker is added, so the bright pixels and the font size found later can
    // only come from it.
    EXPECT_EQ(brightAt(0, 0, 300, 100), 0);
    EXPECT_NE(Engine::Gui::LabelStyle().fontSize, 60);

    AddChecker();
    rig->Frames(2);
    EXPECT_EQ(Engine::Gui::LabelStyle().fontSize, 60) << "set on the shared label style";
    EXPECT_GT(brightAt(0, 0, 300, 100), 100) << "a 60-pixel label at the top left";
    EXPECT_EQ(brightAt(0, 120, 720, 1280), 0) << "and nothing else";
}

TEST_F(StartupTest, TheMaterialListIsHeldAsTheSceneGivesIt) {
    auto* referer = rig->Runtime().FindComponent<MaterialReferer>();
    ASSERT_NE(referer, nullptr) << "the stage scene carries it";
    EXPECT_EQ(&referer->Owner(), rig->Runtime().Find("SceneInitializer"));

    TempDir dir;
    const auto scene = dir.Path() / "scene.json";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before LoadScene opens it.
    std::ofstream(scene) << R"({"objects":[{"name":"Materials","components":[{"type":"MaterialReferer",
        "settings":{"referedMaterials":["Materials/Toon.mat.json","Materials/Unlit.mat.json"]}}]}]})";
    rig->Runtime().LoadScene(scene);
    rig->Frames(1);
    // Looked up again, because the earlier pointer belongs to the scene that was loaded before.
    referer = rig->Runtime().FindComponent<MaterialReferer>();
    ASSERT_NE(referer, nullptr);
    // Guards the two index accesses below, which also check that the paths keep the order and the
    // exact text of the file.
    ASSERT_EQ(referer->referedMaterials.size(), 2u);
    EXPECT_EQ(referer->referedMaterials[0], "Materials/Toon.mat.json");
    EXPECT_EQ(referer->referedMaterials[1], "Materials/Unlit.mat.json");
}

} // namespace
