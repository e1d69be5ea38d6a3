/*
 * Checks the path from the static HostBridge calls to the host. These calls take no bridge
 * argument; they go to the one set on the live Runtime with SetHostInterop, so a Runtime must
 * exist and have a bridge before a call can arrive. RecordingBridge keeps the calls in memory and
 * can be told to fail, while StdioBridge writes them as JSON lines to a file that is read back and
 * compared as a whole.
 */
#include "Scripts/HostBridge.h"
#include "Engine/Core/Runtime.h"
#include "Host/RecordingBridge.h"
#include "Host/StdioBridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Engine::HostValue;

TEST(HostBridge, EachCallReachesTheBridgeClassWithTypedArguments) {
    // A row pairs a call with the method name and arguments it must produce. The lambdas are only
    // stored here and run in the loop, once the bridge is set. A new bridge method needs a row of
    // its own to be covered.
    const struct {
        std::function<void()> call;
        std::string method;
        std::vector<HostValue> args;
    } cases[] = {
        {[] { HostBridge::onStart(); }, "onStart", {}},
        {[] { HostBridge::onChangedFullscreen(false); }, "onChangedFullscreen", {false}},
        {[] { HostBridge::onUpdateFrame(720, 1280, 7); }, "onUpdateFrame", {720, 1280, 7}},
        {[] { HostBridge::onVrmLoadedFromPath("/a/b.vrm"); }, "onVrmLoadedFromPath", {std::string("/a/b.vrm")}},
        {[] { HostBridge::onFailedToLoadVrmFromPath("x"); }, "onFailedToLoadVrmFromPath", {std::string("x")}},
        {[] { HostBridge::onEncryptedVrmLoadedFromPath("e"); }, "onEncryptedVrmLoadedFromPath", {std::string("e")}},
        {[] { HostBridge::onFailedToLoadEncryptedVrmFromPath("f"); },
         "onFailedToLoadEncryptedVrmFromPath",
         {std::string("f")}},
        {[] { HostBridge::onStartAnimation("WIN00"); }, "onStartAnimation", {std::string("WIN00")}},
        {[] { HostBridge::onRequestLoadRefreshToken(); }, "onRequestLoadRefreshToken", {}},
        {[] { HostBridge::onRequestStoreRefreshToken("r"); }, "onRequestStoreRefreshToken", {std::string("r")}},
        {[] { HostBridge::onRequestDeleteRefreshToken(); }, "onRequestDeleteRefreshToken", {}},
        {[] { HostBridge::onFailedToCoordinateWithVarnelo(); }, "onFailedToCoordinateWithVarnelo", {}},
        {[] { HostBridge::onReceiveUserProfileFromOmbra("{}"); }, "onReceiveUserProfileFromOmbra", {std::string("{}")}},
        {[] { HostBridge::onReceivedItems("[]"); }, "onReceivedItems", {std::string("[]")}},
        {[] { HostBridge::onVrmLoaded("id1"); }, "onVrmLoaded", {std::string("id1")}},
        {[] { HostBridge::onFailedToLoadVrm("id2"); }, "onFailedToLoadVrm", {std::string("id2")}},
    };
    Engine::Runtime runtime;
    Host::RecordingBridge bridge;
    runtime.SetHostInterop(&bridge);
    for (const auto& c : cases) {
        // Without this the calls of earlier rows would pile up, and index 0 would be the first
        // row's call instead of this one's.
        bridge.Clear();
        c.call();
        ASSERT_EQ(bridge.Calls().size(), 1u) << c.method;
        EXPECT_EQ(bridge.Calls()[0].className, "OmbraBridgeObject");
        EXPECT_EQ(bridge.Calls()[0].method, c.method);
        EXPECT_EQ(bridge.Calls()[0].args, c.args) << c.method; // variant equality checks the types too
    }
}

TEST(HostBridge, InteropFailuresReachTheCaller) {
    Engine::Runtime runtime;
    EXPECT_THROW(HostBridge::onStart(), Engine::HostInteropError) << "no host at all";

    Host::RecordingBridge bridge;
    runtime.SetHostInterop(&bridge);
    // Only the named method throws; the next call, to a different method, goes through.
    bridge.FailMethod("onVrmLoaded");
    EXPECT_THROW(HostBridge::onVrmLoaded("id"), Engine::HostInteropError);
    EXPECT_NO_THROW(HostBridge::onFailedToLoadVrm("id"));
    EXPECT_EQ(bridge.CallsOf("onVrmLoaded").size(), 1u) << "the host method was reached, then threw";

    // With the class gone the call fails before it is recorded, unlike the failing method above,
    // which was recorded and then threw.
    bridge.RemoveClass("OmbraBridgeObject");
    EXPECT_FALSE(bridge.HasClass("OmbraBridgeObject"));
    EXPECT_THROW(HostBridge::onStart(), Engine::HostInteropError);
    EXPECT_TRUE(bridge.CallsOf("onStart").empty());
}

TEST(StdioBridge, WritesOneJsonLinePerCall) {
    // A temporary file from the C library, removed when it is closed.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::int64_t frame = 3;
    // The bridge asks for the frame number at the time of a call, so raising frame from 3 to 4
    // shows in the lines that follow.
    Host::StdioBridge bridge(out, [&] { return frame; });
    Engine::Runtime runtime;
    runtime.SetHostInterop(&bridge);

    HostBridge::onVrmLoadedFromPath("x.vrm");
    frame = 4;
    HostBridge::onUpdateFrame(720, 1280, 5);
    HostBridge::onChangedFullscreen(true);
    // The byte FF is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD. The quotes are
    // escaped, and the newline becomes a backslash and an n, which keeps the record on one line.
    HostBridge::onReceivedItems("[{\"a\":\"\xFF\"}]\n");
    // The token itself must not appear in the output; only its length does, here 20.
    HostBridge::onRequestStoreRefreshToken("secret-refresh-token");
    HostBridge::onStart();

    // C requires repositioning or a flush between writing to a stream and reading from it.
    std::rewind(out);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    std::fclose(out);
    EXPECT_EQ(text,
              "{\"frame\":3,\"bridge\":\"onVrmLoadedFromPath\",\"args\":[\"x.vrm\"]}\n"
              "{\"frame\":4,\"bridge\":\"onUpdateFrame\",\"args\":[720,1280,5]}\n"
              "{\"frame\":4,\"bridge\":\"onChangedFullscreen\",\"args\":[true]}\n"
              "{\"frame\":4,\"bridge\":\"onReceivedItems\",\"args\":[\"[{\\\"a\\\":\\\"\xEF\xBF\xBD\\\"}]\\n\"]}\n"
              "{\"frame\":4,\"bridge\":\"onRequestStoreRefreshToken\",\"args\":[\"<refresh token, 20 characters>\"]}\n"
              "{\"frame\":4,\"bridge\":\"onStart\",\"args\":[]}\n");
}
