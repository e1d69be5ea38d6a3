#include "Engine/Core/Runtime.h"
#include "Engine/Screen/Application.h"
#include "Engine/Screen/Screen.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

struct ResolutionCase {
    int width, height;
    Resolution expected;
};

class ScreenResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ScreenResolutionTest, SizesTheDisplayCannotShowGiveTheDisplaySize) {
    Runtime runtime;
    Screen& screen = Screen::Of(runtime);
    screen.SetDisplayResolution(720, 1280);
    screen.SetResolution(GetParam().width, GetParam().height, true);
    EXPECT_EQ((Resolution{screen.Width(), screen.Height()}), GetParam().expected);
    EXPECT_TRUE(screen.FullScreen());
    EXPECT_EQ(screen.CurrentResolution(), (Resolution{720, 1280}));
    EXPECT_EQ(screen.ResolutionRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenResolutionTest,
                         ::testing::Values(ResolutionCase{720, 1280, {720, 1280}}, ResolutionCase{360, 640, {360, 640}},
                                           ResolutionCase{1080, 1920, {720, 1280}},
                                           ResolutionCase{1280, 720, {720, 1280}}, ResolutionCase{0, 720, {720, 1280}},
                                           ResolutionCase{-5, 100, {720, 1280}}));

TEST(ScreenTest, StateBelongsToEachRuntime) {
    Runtime a, b;
    Screen::Of(a).SetDisplayResolution(1080, 1920);
    Screen::Of(a).SetFullScreen(true);
    Screen::Of(a).SetOrientation(ScreenOrientation::LandscapeRight);
    Screen::Of(a).autorotateToPortrait = false;
    Application::Of(a).SetTargetFrameRate(20);

    EXPECT_EQ(Screen::Of(a).Width(), 1080);
    EXPECT_EQ(Screen::Of(b).Width(), 720);
    EXPECT_FALSE(Screen::Of(b).FullScreen());
    EXPECT_EQ(ToString(Screen::Of(a).Orientation()), "LandscapeRight");
    EXPECT_EQ(ToString(Screen::Of(b).Orientation()), "Portrait");
    EXPECT_TRUE(Screen::Of(b).autorotateToPortrait);
    EXPECT_EQ(Application::Of(a).TargetFrameRate(), 20);
    EXPECT_EQ(Application::Of(b).TargetFrameRate(), -1);
}

} // namespace
