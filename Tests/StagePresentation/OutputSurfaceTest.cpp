/*
 * Drives a headless stage with messages to its MainCamera object and checks the picture made for
 * the host: its size, its GL objects, when it is handed over and what is reported about full
 * screen. A message only takes effect while frames run, so the tests queue first, call Frames,
 * then look at the calls the bridge recorded, the camera script's render target and the engine's
 * screen. The display size limits what the screen can become, so a test that needs a certain size
 * sets the display before it asks for the resolution.
 */
#include "StageRig.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Rendering/ScreenTarget.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/MainCameraScript.h"

#include <GLES3/gl31.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::GlObjectKind;

// One onUpdateFrame call as the host got it. The defaulted comparison lets whole lists be checked
// at once, so an entry matches only when both sides and the texture handle agree.
struct Frame {
    int width, height, handle;
    bool operator==(const Frame&) const = default;
};

// Each test gets a fixture and a rig of its own, so calls recorded in one test do not count in
// another.
class OutputSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<StageRig>();
        // A skip in SetUp keeps the test body from running, so the bodies can dereference
        // Graphics() without checking it again.
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
    }

    // Rebuilds the list from the bridge's whole record, so it is cumulative: after 1 frame and
    // then 4 more it holds 5 entries, not 4. at() and std::get throw when an argument is absent or
    // of another type, which fails the test instead of comparing wrong data.
    std::vector<Frame> HandedOver() const {
        std::vector<Frame> frames;
        for (const auto& call : rig->bridge.CallsOf("onUpdateFrame"))
            frames.push_back({std::get<std::int32_t>(call.args.at(0)), std::get<std::int32_t>(call.args.at(1)),
                              std::get<std::int32_t>(call.args.at(2))});
        return frames;
    }
    // Cumulative as well, in the order of the calls, so {false, true, false} is the whole history
    // since the rig was made.
    std::vector<bool> FullScreenReports() const {
        std::vector<bool> reports;
        for (const auto& call : rig->bridge.CallsOf("onChangedFullscreen"))
            reports.push_back(std::get<bool>(call.args.at(0)));
        return reports;
    }
    // Relies on the scene having an object named MainCamera that carries a Camera.
    Engine::Camera& Camera() { return *rig->Runtime().Find("MainCamera")->GetComponent<Engine::Camera>(); }
    // The top-left pixel of the camera's picture.
    std::array<std::uint8_t, 4> Corner() {
        // Dereferences the target, so this may be called only after a resolution has been met and
        // a target exists.
        auto pixels = Engine::ReadPixels(*rig->CameraScript().RenderTarget());
        return {pixels.at(0), pixels.at(1), pixels.at(2), pixels.at(3)};
    }
    void SetResolution(int width, int height) {
        // Only queues the JSON text, such as {"width":360,"height":640}; the target and the screen
        // change when a later Frames call delivers it.
        rig->Queue("MainCamera", "InitScreenResolution",
                   "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
    }

    std::unique_ptr<StageRig> rig;
};

TEST_F(OutputSurfaceTest, NothingReachesTheHostBeforeAResolution) {
    // Ten frames with no message at all, so the silence is due to the missing resolution and not
    // to a stage that has yet to run.
    rig->Frames(10);
    EXPECT_TRUE(HandedOver().empty());
    EXPECT_TRUE(FullScreenReports().empty());
    EXPECT_EQ(rig->CameraScript().RenderTarget(), nullptr);
}

TEST_F(OutputSurfaceTest, AResolutionMakesTheTargetReportsTheScreenOnceAndHandsOverEveryFrame) {
    rig->Screen().SetDisplayResolution(360, 640);
    SetResolution(360, 640);
    rig->Frames(1);
    const auto& target = rig->CameraScript().RenderTarget();
    ASSERT_NE(target, nullptr);
    // The camera must draw into the very object the script exposes, not into another one of equal
    // size.
    EXPECT_EQ(Camera().TargetTexture(), target);
    EXPECT_EQ(target->Width(), 360);
    EXPECT_EQ(target->Height(), 640);
    EXPECT_EQ(target->DepthBits(), 24);
    EXPECT_EQ(target->GetFilterMode(), Engine::FilterMode::Point);
    EXPECT_EQ(target->AnisoLevel(), 0);
    EXPECT_TRUE(target->IsCreated());
    ASSERT_NE(target->NativeHandle(), 0);
    EXPECT_EQ(FullScreenReports(), std::vector<bool>{false});

    rig->Frames(4);
    // One frame before and four here make 5 equal entries. As the handle is part of the
    // comparison, this also proves that the target was not made anew between frames.
    const Frame expected{360, 640, static_cast<int>(target->NativeHandle())};
    EXPECT_EQ(HandedOver(), std::vector<Frame>(5, expected));
    EXPECT_EQ(FullScreenReports(), std::vector<bool>{false}) << "reported once, then only on change";
}

TEST_F(OutputSurfaceTest, ResolutionMessagesReadMissingMembersAsZeroAndRefuseBadJson) {
    {
        Engine::LogCapture log;
        // The object is never closed, so it does not parse. Three frames follow, yet exactly one
        // error is expected: the message is dropped, not tried again.
        rig->Queue("MainCamera", "InitScreenResolution", "{\"width\":360,");
        rig->Frames(3);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        EXPECT_EQ(rig->CameraScript().RenderTarget(), nullptr) << "nothing changed";
        EXPECT_TRUE(FullScreenReports().empty());
    }
    // Only the height: the width reads 0, which still counts as a resolution. The screen
    // cannot be 0 pixels wide, so it never matches, the request repeats every frame and no
    // frame is handed over.
    rig->Queue("MainCamera", "InitScreenResolution", "{\"height\":720,\"dpi\":3}");
    rig->Frames(1);
    // The report depends on having a resolution, not on the screen matching it, so it goes out
    // even though no frame can be handed over.
    EXPECT_EQ(FullScreenReports(), std::vector<bool>{false});
    // Counted after the first frame, so the difference holds the repeats alone: 5 more frames, 5
    // more requests.
    const int requests = rig->Screen().ResolutionRequests();
    rig->Frames(5);
    EXPECT_EQ(rig->Screen().ResolutionRequests(), requests + 5);
    EXPECT_TRUE(HandedOver().empty());
}

// The largest side of any texture or renderbuffer alive in the current GL context, read from
// GL itself rather than from what the stage believes it made.
int LargestGlObjectSide(Engine::GraphicsDevice& device) {
    // The GL calls below act on whatever context is current on this thread, so it has to be the
    // stage's.
    device.MakeCurrent();
    int largest = 0;
    // Probes the names 1 to 4095; 0 never names an object. A name that is neither a texture nor a
    // renderbuffer leaves both sides at 0 and so cannot raise the maximum.
    for (GLuint name = 1; name < 4096; ++name) {
        GLint width = 0, height = 0;
        if (glIsTexture(name)) {
            // A texture of another target refuses this bind with a GL error. The queries then read
            // the texture bound before it, which adds no size that is not really there.
            glBindTexture(GL_TEXTURE_2D, name);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        } else if (glIsRenderbuffer(name)) {
            glBindRenderbuffer(GL_RENDERBUFFER, name);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        }
        largest = std::max({largest, int(width), int(height)});
    }
    // Errors raised by the probing must not stay queued, or a later check in the stage would take
    // them for its own.
    while (glGetError() != GL_NO_ERROR) {}
    // The loop changed the texture and renderbuffer bindings without the device knowing, so what
    // it remembers of the GL state no longer holds.
    device.DiscardCachedState();
    return largest;
}

TEST_F(OutputSurfaceTest, ASizeTheDisplayCannotShowAllocatesAndRendersNothingForTheHost) {
    auto& device = *rig->stage.Graphics();
    rig->Screen().SetDisplayResolution(180, 320);
    // The stage makes its own objects in this frame; they have to exist before the baseline is
    // measured.
    rig->Frames(1);
    const int before = LargestGlObjectSide(device);

    Engine::LogCapture log;
    // Far above the 180x320 display, so even a short-lived attempt that left one object of this
    // size behind would raise the largest side above the baseline.
    SetResolution(16384, 16384);
    rig->Frames(1);
    EXPECT_TRUE(log.Contains("cannot show 16384x16384"));
    EXPECT_EQ(rig->Screen().Width(), 180) << "the display cannot show more";
    const int requests = rig->Screen().ResolutionRequests();
    rig->Frames(3);
    EXPECT_EQ(rig->Screen().ResolutionRequests(), requests + 3) << "asked again every frame";
    EXPECT_EQ(rig->CameraScript().RenderTarget(), nullptr);
    EXPECT_EQ(LargestGlObjectSide(device), before) << "nothing beyond what the stage had";
    // No one gets that picture: the camera draws it nowhere, not even onto the screen.
    Camera().SetBackgroundColor({1.0f, 0.0f, 0.0f, 1.0f});
    rig->Frames(1);
    const auto screen = Engine::ReadPixels(*Engine::ScreenTarget::Of(rig->Runtime()).Texture());
    ASSERT_GE(screen.size(), 4u);
    // The red of 1.0 set above would read 255 here, so half the range is a clear dividing line.
    EXPECT_LT(screen[0], 128) << "the camera's background reached the screen";
    EXPECT_TRUE(HandedOver().empty());

    // A size within the display but other than the screen's (the engine's screen changed
    // behind the stage's back) is put right before the frame renders.
    SetResolution(360, 640);
    rig->Frames(2);
    EXPECT_TRUE(HandedOver().empty()) << "a 180x320 display cannot show 360x640 either";
    EXPECT_EQ(rig->CameraScript().RenderTarget(), nullptr);

    // The display grows (the device turned, a monitor came): the target is made, the next
    // request is met and frames are drawn and handed over.
    rig->Screen().SetDisplayResolution(360, 640);
    rig->Frames(1);
    ASSERT_NE(rig->CameraScript().RenderTarget(), nullptr);
    EXPECT_EQ(HandedOver().size(), 1u);
    // Taken once the target exists, so any request during the three frames below shows up as a
    // difference.
    const int met = rig->Screen().ResolutionRequests();
    for (int frame = 1; frame <= 3; ++frame) {
        // The steps 0.25, 0.5 and 0.75 should read 63.75, 127.5 and 191.25; the tolerance of 1.5
        // absorbs the rounding to bytes. A new colour each time proves that the picture is drawn
        // again in every frame.
        const float red = 0.25f * static_cast<float>(frame);
        Camera().SetBackgroundColor({red, 0.5f, 0.0f, 1.0f});
        rig->Frames(1);
        EXPECT_NEAR(Corner()[0], red * 255, 1.5) << frame;
    }
    EXPECT_EQ(rig->Screen().ResolutionRequests(), met) << "no more requests once it matches";
    // One hand-over when the display grew and three from the loop.
    EXPECT_EQ(HandedOver().size(), 4u);

    // Changes the engine's screen directly, without a host message. The next frame has to restore
    // the width of 360 and still hand over its picture, the fifth.
    rig->Screen().SetResolution(100, 100, false);
    rig->Frames(1);
    EXPECT_EQ(rig->Screen().Width(), 360);
    EXPECT_EQ(HandedOver().size(), 5u);
}

TEST_F(OutputSurfaceTest, FullScreenChangesAreReportedOnTheNextFrameOnly) {
    rig->Screen().SetDisplayResolution(360, 640);
    SetResolution(360, 640);
    rig->Frames(1);
    rig->Queue("MainCamera", "EnableFullscreen", "ignored");
    rig->Frames(2);
    // Full screen is already on, so this repeat must not add a report; the text sent with the
    // first message made no difference either.
    rig->Queue("MainCamera", "EnableFullscreen");
    rig->Frames(2);
    EXPECT_TRUE(rig->Screen().FullScreen());
    rig->Queue("MainCamera", "DisableFullscreen");
    rig->Frames(2);
    // The entries stem from the resolution, the first enable and the disable. The outer
    // parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(FullScreenReports(), (std::vector<bool>{false, true, false}));

    // Re-imposing the size keeps the full-screen state the engine has.
    rig->Queue("MainCamera", "EnableFullscreen");
    rig->Frames(1);
    // The display is now smaller than the 360x640 asked for, so the stage requests that size again
    // in each frame. A request that did not carry the current full-screen state would switch it
    // off.
    rig->Screen().SetDisplayResolution(180, 320);
    rig->Frames(2);
    EXPECT_TRUE(rig->Screen().FullScreen());
    EXPECT_EQ(FullScreenReports(), (std::vector<bool>{false, true, false, true}));
}

TEST_F(OutputSurfaceTest, TheFirstReportComesWithTheResolutionEvenWhenItMatchesTheInitialState) {
    rig->Screen().SetDisplayResolution(360, 640);
    rig->Queue("MainCamera", "EnableFullscreen");
    rig->Frames(3);
    EXPECT_TRUE(FullScreenReports().empty()) << "no resolution yet";
    // The resolution switches full screen off; the host turns it on again in the same frame.
    SetResolution(360, 640);
    // Both messages are handled in queue order before the report is made, so the host hears only
    // the final state, true, and never the false in between.
    rig->Queue("MainCamera", "EnableFullscreen");
    rig->Frames(3);
    EXPECT_EQ(FullScreenReports(), std::vector<bool>{true});
}

TEST_F(OutputSurfaceTest, SizesNoTargetCanHaveAreLoggedAndNeverHandedOver) {
    // A negative side, and a square of 100000 x 100000, which is ten thousand million pixels. Both
    // run on the same rig, so the second also starts from a refused size.
    for (const char* json : {R"({"width":-360,"height":640})", R"({"width":100000,"height":100000})"}) {
        SCOPED_TRACE(json);
        // A new capture for each size, so a warning about the first cannot satisfy the check for
        // the second.
        Engine::LogCapture log;
        rig->Queue("MainCamera", "InitScreenResolution", json);
        rig->Frames(3);
        EXPECT_GE(log.Count(Engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(HandedOver().empty());
    }
    // Two frames must give two hand-overs, so the refused sizes leave nothing behind that delays
    // the target.
    SetResolution(720, 1280);
    rig->Frames(2);
    EXPECT_EQ(HandedOver().size(), 2u) << "a usable size afterwards works";
}

TEST_F(OutputSurfaceTest, ANewResolutionReleasesTheEarlierTarget) {
    auto& device = *rig->stage.Graphics();
    rig->Screen().SetDisplayResolution(360, 640);
    SetResolution(360, 640);
    rig->Frames(1);
    // This extra reference keeps the old object alive after the stage lets go of it, so its state
    // can still be asked for. It also means that the GL side has to be released explicitly, not by
    // the last owner going away.
    std::shared_ptr<Engine::RenderTexture> first = rig->CameraScript().RenderTarget();
    const std::size_t textures = device.LiveObjects(GlObjectKind::Texture);
    const std::size_t framebuffers = device.LiveObjects(GlObjectKind::Framebuffer);
    const std::size_t renderbuffers = device.LiveObjects(GlObjectKind::Renderbuffer);

    rig->Screen().SetDisplayResolution(640, 360);
    SetResolution(640, 360);
    rig->Frames(2);
    const auto& second = rig->CameraScript().RenderTarget();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->IsCreated()) << "released";
    EXPECT_EQ(Camera().TargetTexture(), second);
    // The counts were taken with one target alive, so equal numbers mean that the new one replaced
    // the old one's GL objects instead of adding to them.
    EXPECT_EQ(device.LiveObjects(GlObjectKind::Texture), textures);
    EXPECT_EQ(device.LiveObjects(GlObjectKind::Framebuffer), framebuffers);
    EXPECT_EQ(device.LiveObjects(GlObjectKind::Renderbuffer), renderbuffers);
    EXPECT_EQ(HandedOver().back(), (Frame{640, 360, static_cast<int>(second->NativeHandle())}));
    EXPECT_EQ(FullScreenReports(), std::vector<bool>{false}) << "the state was reported already";
}

TEST_F(OutputSurfaceTest, TheScreenShowsTheHandedOverPicture) {
    rig->Screen().SetDisplayResolution(360, 640);
    SetResolution(360, 640);
    Camera().SetBackgroundColor({0.1f, 0.7f, 0.3f, 1.0f});
    rig->Frames(2);
    const auto& screen = Engine::ScreenTarget::Of(rig->Runtime()).Texture();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Width(), 360);
    const auto picture = Engine::ReadPixels(*rig->CameraScript().RenderTarget());
    const auto shown = Engine::ReadPixels(*screen);
    // Equal sizes are required before the loop, which uses one index for both pictures.
    ASSERT_EQ(shown.size(), picture.size());
    // Bytes that differ by more than 2 are counted, not asserted one by one: 360 x 640 x 4 gives
    // 921,600 bytes, and each failure would print a message. The tolerance leaves room for
    // rounding when the picture is drawn to the screen.
    std::size_t far = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (std::abs(int(shown[i]) - int(picture[i])) > 2) ++far;
    EXPECT_EQ(far, 0u) << "the GUI pass draws the texture over the whole screen";
}

// The orientation table: what each message locks, and the three auto-rotation switches.
TEST_F(OutputSurfaceTest, OrientationMessagesSetTheOrientationAndAutoRotation) {
    using O = Engine::ScreenOrientation;
    // One message and the state expected after it. The rows run in order on one stage, so each
    // starts from what the row before it left.
    struct Case {
        const char* method;
        std::string argument;
        O orientation;
        bool portrait, left, right;
    };
    // Only the exact text "true" selects LandscapeRight; "True", "1", an empty text and "true"
    // with a trailing blank all give LandscapeLeft. Either landscape lock leaves both landscape
    // switches on, so the argument affects the orientation alone.
    const Case cases[] = {
        {"LockScreenOrientationPortrait", "", O::Portrait, true, false, false},
        {"LockScreenOrientationLandscape", "true", O::LandscapeRight, false, true, true},
        {"LockScreenOrientationLandscape", "True", O::LandscapeLeft, false, true, true},
        {"LockScreenOrientationLandscape", "1", O::LandscapeLeft, false, true, true},
        {"LockScreenOrientationLandscape", "", O::LandscapeLeft, false, true, true},
        {"LockScreenOrientationLandscape", "true ", O::LandscapeLeft, false, true, true},
        {"UnlockScreenOrientation", "", O::AutoRotation, true, true, true},
        {"LockScreenOrientationPortrait", "true", O::Portrait, true, false, false},
    };
    auto& screen = rig->Screen();
    rig->Frames(1);
    // The whole table runs with the upside-down switch off and then on, because a message that
    // always wrote one fixed value would go unnoticed with the other.
    for (bool upsideDown : {false, true}) {
        screen.autorotateToPortraitUpsideDown = upsideDown;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.method) + " \"" + c.argument + "\"");
            rig->Queue("MainCamera", c.method, c.argument);
            rig->Frames(1);
            EXPECT_EQ(screen.Orientation(), c.orientation);
            EXPECT_EQ(screen.autorotateToPortrait, c.portrait);
            EXPECT_EQ(screen.autorotateToLandscapeLeft, c.left);
            EXPECT_EQ(screen.autorotateToLandscapeRight, c.right);
            EXPECT_EQ(screen.autorotateToPortraitUpsideDown, upsideDown) << "never touched";
        }
    }
}

} // namespace
