/*
 * Runs a stage through the stage_* calls and checks what comes back to the host. Apart from the
 * version check, the tests build a stage from a config, hand over function pointers with a user
 * pointer, queue messages by object and method name, and run frames. The callbacks write into the
 * object behind the user pointer, and the test reads it afterwards. Messages take effect when a
 * frame runs, so their results are checked after stage_run_frame.
 */
#include "Host/StageApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The stage as a C host drives it: only the C interface, the bridge callbacks, the log handler
// and the page opener.
namespace {

// Lets unique_ptr end the stage through the C interface, also when a failed ASSERT leaves the test
// early. unique_ptr skips the deleter for a null handle, so a failed creation needs no special
// case.
struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};
using StageHandle = std::unique_ptr<stage_t, StageDeleter>;

struct Frame {
    int width, height;
    std::uint32_t texture;
};

// What the host heard, through the bridge's function pointers.
struct Host {
    std::vector<std::string> calls;
    std::vector<Frame> frames;
    std::vector<std::string> pages;

    // The lambdas capture nothing, which is what lets them convert to C function pointers. They
    // find their Host through user, the pointer passed to stage_set_bridge along with this table.
    static stage_bridge Calls() {
        // Zeroed first, so a callback that is not filled in below is null.
        stage_bridge b{};
        b.onStart = [](void* user) { static_cast<Host*>(user)->calls.push_back("onStart"); };
        // The flag becomes part of the text: 0 is stored as "onChangedFullscreen 0".
        b.onChangedFullscreen = [](void* user, int full) {
            static_cast<Host*>(user)->calls.push_back(std::string("onChangedFullscreen ") + (full ? "1" : "0"));
        };
        // Frames go to a list of their own, so positions in calls do not shift with the number of
        // frames handed over.
        b.onUpdateFrame = [](void* user, int32_t width, int32_t height, uint32_t texture) {
            static_cast<Host*>(user)->frames.push_back({width, height, texture});
        };
        b.onRequestLoadRefreshToken = [](void* user) {
            static_cast<Host*>(user)->calls.push_back("onRequestLoadRefreshToken");
        };
        b.onFailedToLoadVrmFromPath = [](void* user, const char* path) {
            static_cast<Host*>(user)->calls.push_back(std::string("onFailedToLoadVrmFromPath ") + path);
        };
        return b;
    }
};

StageHandle MakeStage(int displayWidth = 0, int displayHeight = 0) {
    stage_config config;
    // Must come before the assignments: the struct is uninitialised until this call.
    stage_config_init(&config);
    config.assets_dir = STAGE_SOURCE_DIR "/Assets";
    config.display_width = displayWidth;
    config.display_height = displayHeight;
    return StageHandle(stage_create(&config));
}

// A failed ASSERT returns from this helper only, so the calling test is marked as failed but
// carries on.
void Send(stage_t* s, const char* object, const char* method, const std::string& text = "") {
    ASSERT_EQ(stage_send_message(s, object, method, text.c_str()), 0);
}

// Resolution(720, 1280) gives {"width":720,"height":1280}.
std::string Resolution(int width, int height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

struct PhoneCase {
    const char* name;
    int displayWidth, displayHeight; // 0 x 0: none stated
    const char* lock;                // an orientation message, or nullptr
    int width, height;               // asked for
    // Whether onUpdateFrame is expected at all for this size.
    bool handedOver;
};

class PhoneSizes : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(PhoneSizes, FramesReachTheHostEveryFrameWhenTheDisplayCanShowTheSize) {
    const PhoneCase& c = GetParam();
    StageHandle s = MakeStage(c.displayWidth, c.displayHeight);
    ASSERT_NE(s, nullptr);
    Host host;
    const stage_bridge calls = Host::Calls();
    ASSERT_EQ(stage_set_bridge(s.get(), &calls, &host), 0);
    // Sent ahead of the resolution, so the lock is already in place when the size is judged.
    if (c.lock) Send(s.get(), "MainCamera", c.lock, "false");
    Send(s.get(), "MainCamera", "InitScreenResolution", Resolution(c.width, c.height));
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(stage_run_frame(s.get(), 1.0f / 30), 0);

    // Three frames are run, so a size the display can show arrives three times, the first frame
    // included; otherwise the callback stays silent.
    ASSERT_EQ(host.frames.size(), c.handedOver ? 3u : 0u);
    for (const Frame& f : host.frames) {
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_NE(f.texture, 0u);
        EXPECT_EQ(f.texture, host.frames.front().texture) << "one texture until the next resolution";
    }
    // at() throws when a call is missing, which fails the test instead of reading past the end.
    // The order matters here: token request, start, then the fullscreen state.
    EXPECT_EQ(host.calls.at(0), "onRequestLoadRefreshToken");
    EXPECT_EQ(host.calls.at(1), "onStart");
    EXPECT_EQ(host.calls.at(2), "onChangedFullscreen 0");
}

// In these rows a size is handed over when it equals the stated display, when it is the display
// turned round and the landscape lock was sent, or when no display is stated. Fitting inside is
// not enough: 540 x 960 on a 1080 x 1920 display is not handed over, while on a 540 x 960 display
// it is.
INSTANTIATE_TEST_SUITE_P(Cases, PhoneSizes,
                         ::testing::Values(PhoneCase{"Hd", 720, 1280, nullptr, 720, 1280, true},
                                           PhoneCase{"FullHd", 1080, 1920, nullptr, 1080, 1920, true},
                                           PhoneCase{"Qhd", 1440, 3120, nullptr, 1440, 3120, true},
                                           PhoneCase{"LandscapeLocked", 720, 1280, "LockScreenOrientationLandscape",
                                                     1280, 720, true},
                                           PhoneCase{"Small", 540, 960, nullptr, 540, 960, true},
                                           PhoneCase{"HalfOfTheDisplay", 1080, 1920, nullptr, 540, 960, false},
                                           PhoneCase{"NoDisplayStated", 0, 0, nullptr, 1080, 1920, true},
                                           PhoneCase{"LargerThanTheDisplay", 720, 1280, nullptr, 1080, 1920, false},
                                           PhoneCase{"LandscapeWithoutTheLock", 720, 1280, nullptr, 1280, 720, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CInterface, ARotationMidRunHandsOverAtTheNewSize) {
    StageHandle s = MakeStage(1080, 1920);
    ASSERT_NE(s, nullptr);
    Host host;
    const stage_bridge calls = Host::Calls();
    stage_set_bridge(s.get(), &calls, &host);
    Send(s.get(), "MainCamera", "InitScreenResolution", Resolution(1080, 1920));
    for (int frame = 0; frame < 2; ++frame) stage_run_frame(s.get(), 1.0f / 30);
    ASSERT_EQ(host.frames.size(), 2u);

    // The device turns: the host states the new display and asks for the new size.
    ASSERT_EQ(stage_set_display(s.get(), 1920, 1080), 0);
    // The stage still renders for 1080 x 1920 while the display is 1920 x 1080, so this frame adds
    // nothing and the count stays at 2.
    stage_run_frame(s.get(), 1.0f / 30);
    EXPECT_EQ(host.frames.size(), 2u) << "the old size no longer fits the display";
    Send(s.get(), "MainCamera", "InitScreenResolution", Resolution(1920, 1080));
    // Two more handovers on top of the first two give 4.
    for (int frame = 0; frame < 2; ++frame) stage_run_frame(s.get(), 1.0f / 30);
    ASSERT_EQ(host.frames.size(), 4u);
    EXPECT_EQ(host.frames.back().width, 1920);
    EXPECT_EQ(host.frames.back().height, 1080);
    EXPECT_NE(host.frames.back().texture, 0u);

    // A display with a zero side is refused here, although a config with 0 x 0 is accepted as no
    // display stated.
    EXPECT_EQ(stage_set_display(s.get(), 0, 1080), -1);
    EXPECT_EQ(stage_set_display(nullptr, 720, 1280), -1);
}

TEST(CInterface, CallsTheHostLeftNullAreNotMadeAndNothingElseBreaks) {
    StageHandle s = MakeStage(720, 1280);
    ASSERT_NE(s, nullptr);
    Host host;
    stage_bridge calls{};
    // The one callback set; the value-initialised table leaves the others null.
    calls.onStart = Host::Calls().onStart;
    stage_set_bridge(s.get(), &calls, &host);
    Send(s.get(), "MainCamera", "InitScreenResolution", Resolution(720, 1280));
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(stage_run_frame(s.get(), 1.0f / 30), 0);
    // With the full table, the token request and the fullscreen state would be in this list too.
    EXPECT_EQ(host.calls, std::vector<std::string>{"onStart"});
    EXPECT_TRUE(host.frames.empty());
    // A null table is accepted and removes the bridge, so the frame after it must not add to
    // calls.
    ASSERT_EQ(stage_set_bridge(s.get(), nullptr, nullptr), 0) << "none wanted";
    stage_run_frame(s.get(), 1.0f / 30);
    EXPECT_EQ(host.calls.size(), 1u);
}

// Collects log lines for the C handler; user carries the address of the LogLines to fill.
struct LogLines {
    std::vector<std::pair<int, std::string>> lines;
    static void Handle(void* user, int level, const char* text) {
        // The text is copied into a std::string, so the pointer need not stay valid after the
        // call.
        static_cast<LogLines*>(user)->lines.emplace_back(level, text);
    }
    bool Has(int level, const std::string& part) const {
        for (const auto& [l, text] : lines)
            if (l == level && text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST(CInterface, TheLogReachesTheHandlerWithWhatCameBeforeIt) {
    // Starts with no handler, so the failed creation below has nobody to report to yet.
    stage_set_log_handler(nullptr, nullptr);
    stage_config config;
    stage_config_init(&config);
    config.assets_dir = STAGE_SOURCE_DIR "/Assets";
    config.scene_file = "no/such/scene.json";
    ASSERT_EQ(stage_create(&config), nullptr);

    LogLines log;
    stage_set_log_handler(&LogLines::Handle, &log);
    // Checked with no frame in between: setting the handler is enough to deliver the earlier
    // lines.
    EXPECT_TRUE(log.Has(STAGE_LOG_EXCEPTION, "no/such/scene.json")) << "written before the handler was set";

    StageHandle s = MakeStage(720, 1280);
    // An unknown object name is not an error when sending, as Send expects 0; the warning is
    // looked for after the frame that handles the message.
    Send(s.get(), "NoSuchObject", "Method");
    stage_run_frame(s.get(), 1.0f / 30);
    EXPECT_TRUE(log.Has(STAGE_LOG_WARNING, "NoSuchObject"));
    stage_set_log_handler(nullptr, nullptr);
    // The same bad message is sent again, so a handler still in use would add another warning and
    // change this count.
    const std::size_t seen = log.lines.size();
    Send(s.get(), "NoSuchObject", "Method");
    stage_run_frame(s.get(), 1.0f / 30);
    EXPECT_EQ(log.lines.size(), seen) << "the handler is gone";
}

TEST(CInterface, TheSignInPageGoesToTheHostsOpener) {
    StageHandle s = MakeStage(720, 1280);
    ASSERT_NE(s, nullptr);
    std::vector<std::string> pages;
    ASSERT_EQ(stage_set_url_opener(
                  s.get(),
                  [](void* user, const char* url) { static_cast<std::vector<std::string>*>(user)->push_back(url); },
                  &pages),
              0);
    stage_run_frame(s.get(), 1.0f / 30);
    // No stored token: the link starts with the sign-in page.
    Send(s.get(), "VarneloClient", "CoordinateWithVarnelo");
    // Stops at the first page and gives up after ten frames, so a page that does not come fails
    // the check below instead of hanging the test.
    for (int frame = 0; frame < 10 && pages.empty(); ++frame) stage_run_frame(s.get(), 1.0f / 30);
    ASSERT_EQ(pages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(pages[0].rfind("https://", 0), 0u) << pages[0];
    // code_challenge is the PKCE parameter of an OAuth sign-in request.
    EXPECT_NE(pages[0].find("code_challenge="), std::string::npos) << pages[0];
    EXPECT_EQ(stage_set_url_opener(nullptr, nullptr, nullptr), -1);
}

TEST(CInterface, TheVersionIsTheHeadersAndTheBuildsOwn) {
    EXPECT_STREQ(stage_version(), STAGE_VERSION);
    // Ties the version text to its three numbers: parts 1, 2 and 3 would have to read "1.2.3".
    EXPECT_EQ(std::string(STAGE_VERSION), std::to_string(STAGE_VERSION_MAJOR) + "." +
                                              std::to_string(STAGE_VERSION_MINOR) + "." +
                                              std::to_string(STAGE_VERSION_PATCH));
    // The library, the header and the build's define must agree, so a version change has to reach
    // all of them.
    EXPECT_STREQ(stage_version(), STAGE_PROJECT_VERSION);
}

} // namespace
