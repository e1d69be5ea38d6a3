/*
 * Checks how Screen turns requested sizes, a stated display size and orientation locks into one
 * current size. Each test makes its own Runtime and reaches the Screen through Screen::Of, so no
 * state passes from one test to the next. The order of calls matters: a display stated first
 * limits later requests, while without one a request can define the display itself. Nothing is
 * rendered here; the tests only read back the values Screen and Application report.
 */
#include "Engine/Core/Runtime.h"
#include "Engine/Screen/Application.h"
#include "Engine/Screen/Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Engine;

// A size asked of a 720x1280 display and the size the screen must then have. A request is kept
// only if both sides are positive and fit as given: 360x640 stays, while 1280x720 falls back to
// 720x1280 because it is too wide, although it would fit if turned.
struct ResolutionCase {
    int width, height;
    Resolution expected;
};
// Test names show the size asked for, not the bytes of the struct.
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class ScreenResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ScreenResolutionTest, SizesTheDisplayCannotShowGiveTheDisplaySize) {
    Runtime runtime;
    Screen& screen = Screen::Of(runtime);
    // The display must be stated before the request. Otherwise the first usable request would
    // become the display, and 1080x1920 would be accepted instead of falling back.
    screen.SetDisplayResolution(720, 1280);
    screen.SetResolution(GetParam().width, GetParam().height, true);
    EXPECT_EQ((Resolution{screen.Width(), screen.Height()}), GetParam().expected);
    // A refused size still carries its full screen flag and still counts as one request; only the
    // size is replaced.
    EXPECT_TRUE(screen.FullScreen());
    EXPECT_EQ(screen.CurrentResolution(), (Resolution{720, 1280}));
    EXPECT_EQ(screen.ResolutionRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenResolutionTest,
                         ::testing::Values(ResolutionCase{720, 1280, {720, 1280}}, ResolutionCase{360, 640, {360, 640}},
                                           ResolutionCase{1080, 1920, {720, 1280}},
                                           ResolutionCase{1280, 720, {720, 1280}}, ResolutionCase{0, 720, {720, 1280}},
                                           ResolutionCase{-5, 100, {720, 1280}}));

// Every setting is changed on a alone and then read on both, so a value kept in shared static
// state would show up in b. The numbers expected of b are the defaults of an untouched runtime:
// width 720, portrait, target frame rate -1.
TEST(ScreenTest, StateBelongsToEachRuntime) {
    Runtime a, b;
    Screen::Of(a).SetDisplayResolution(1080, 1920);
    Screen::Of(a).SetFullScreen(true);
    Screen::Of(a).SetOrientation(ScreenOrientation::LandscapeRight);
    Screen::Of(a).autorotateToPortrait = false;
    Application::Of(a).SetTargetFrameRate(20);

    EXPECT_EQ(Screen::Of(a).Width(), 1920) << "the landscape lock turned the display";
    EXPECT_EQ(Screen::Of(b).Width(), 720);
    EXPECT_FALSE(Screen::Of(b).FullScreen());
    EXPECT_EQ(ToString(Screen::Of(a).Orientation()), "LandscapeRight");
    EXPECT_EQ(ToString(Screen::Of(b).Orientation()), "Portrait");
    EXPECT_TRUE(Screen::Of(b).autorotateToPortrait);
    EXPECT_EQ(Application::Of(a).TargetFrameRate(), 20);
    EXPECT_EQ(Application::Of(b).TargetFrameRate(), -1);
}

TEST(ScreenTest, WithoutAStatedDisplayTheDisplayFollowsTheFirstUsableRequest) {
    Runtime runtime;
    Screen& screen = Screen::Of(runtime);
    EXPECT_FALSE(screen.DisplayKnown());
    screen.SetResolution(0, 720, false);
    // One past the limit, so the bound is tested exactly at its edge; the other side, 100, is
    // harmless by itself.
    screen.SetResolution(Screen::MaxFollowedSide + 1, 100, false);
    EXPECT_FALSE(screen.DisplayKnown()) << "an empty or unbounded size is not a display";
    screen.SetResolution(1080, 1920, false);
    EXPECT_EQ(screen.CurrentResolution(), (Resolution{1080, 1920}));
    EXPECT_EQ((Resolution{screen.Width(), screen.Height()}), (Resolution{1080, 1920}));
    // Only the first: a later request the display cannot show is still refused.
    screen.SetResolution(1440, 2560, false);
    EXPECT_EQ(screen.CurrentResolution(), (Resolution{1080, 1920}));
    EXPECT_EQ(screen.Width(), 1080);
}

// The display as the host states it, the lock then applied, and the display size expected
// afterwards.
struct TurnCase {
    const char* name;
    Resolution stated;
    ScreenOrientation lock;
    Resolution display;
};

class ScreenTurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ScreenTurnTest, AnOrientationLockTurnsTheDisplayAsAPhoneTurns) {
    Runtime runtime;
    Screen& screen = Screen::Of(runtime);
    screen.SetDisplayResolution(GetParam().stated.width, GetParam().stated.height);
    // 100x100 fits every display either way round and equals none of them, so the width read later
    // tells whether the lock reset the screen size or left it alone.
    screen.SetResolution(100, 100, false);
    screen.SetOrientation(GetParam().lock);
    EXPECT_EQ(screen.CurrentResolution(), GetParam().display);
    if (GetParam().display != GetParam().stated)
        EXPECT_EQ((Resolution{screen.Width(), screen.Height()}), GetParam().display) << "the screen turns with it";
    else EXPECT_EQ(screen.Width(), 100) << "no turn, no change";
    // A display stated after the turn is turned the same way, as the host may state either.
    screen.SetDisplayResolution(GetParam().stated.height, GetParam().stated.width);
    // The second statement has its sides swapped, yet the result is the same: under a
    // LandscapeLeft lock both 1080x1920 and 1920x1080 end as 1920x1080.
    EXPECT_EQ(screen.CurrentResolution(), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenTurnTest,
    ::testing::Values(TurnCase{"PortraitToLandscapeLeft", {1080, 1920}, ScreenOrientation::LandscapeLeft, {1920, 1080}},
                      TurnCase{"PortraitToLandscapeRight", {720, 1280}, ScreenOrientation::LandscapeRight, {1280, 720}},
                      TurnCase{"LandscapeToPortrait", {1280, 720}, ScreenOrientation::Portrait, {720, 1280}},
                      TurnCase{"PortraitStaysPortrait", {1440, 3120}, ScreenOrientation::Portrait, {1440, 3120}},
                      TurnCase{"LandscapeStaysLandscape", {1280, 720}, ScreenOrientation::LandscapeLeft, {1280, 720}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The lock turns the display to 1280x720, and releasing it must bring back the stated 720x1280.
// The stated size therefore has to outlive the turn.
TEST(ScreenTest, UnlockingKeepsTheDisplayAsStated) {
    Runtime runtime;
    Screen& screen = Screen::Of(runtime);
    screen.SetDisplayResolution(720, 1280);
    screen.SetOrientation(ScreenOrientation::LandscapeLeft);
    screen.SetOrientation(ScreenOrientation::AutoRotation);
    EXPECT_EQ(screen.CurrentResolution(), (Resolution{720, 1280}));
}

} // namespace
