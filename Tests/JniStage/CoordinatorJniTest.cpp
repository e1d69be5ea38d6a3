/*
 * Runs the service stage with the JNI bridge as its host and checks which calls reach the
 * recording Java class, in what order and with what text. The fixture builds the bridge and then
 * the stage on it. Messages go in through Send, RunUntil runs the stage until a condition holds,
 * and that condition usually counts the Java calls gathered so far. One test follows a link from
 * stored token to loaded avatar; the other makes the Java methods throw and checks what is logged.
 */
#include "ServiceStage.h"
#include "TestJvm.h"

#include "Host/Jni/JniBridge.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ServiceStageTests;
using Names = std::vector<std::string>;

namespace {

// "onReceivedItems(String \"...\")", as the recording Java host writes a call.
std::string JavaCall(const std::string& method, const std::string& text) {
    return method + "(String \"" + text + "\")";
}

// Undoes JavaCall. The text starts 9 characters after the bracket and ends 2 before the end:
// onReceivedItems(String "[]") has its bracket at 15 and 28 characters, so 28 - 15 - 11 = 2 are
// taken from position 24. A call without a String argument gives an empty text, and the length
// check keeps the subtraction from wrapping.
std::string TextOf(const std::string& call) {
    const std::size_t open = call.find("(String \"");
    if (open == std::string::npos || call.size() < open + 11) return "";
    return call.substr(open + 9, call.size() - open - 11);
}

// Counts entries and not matches: an entry that holds the part twice adds one.
std::size_t Entries(const Engine::LogCapture& log, const std::string& part) {
    std::size_t n = 0;
    for (const auto& entry : log.Entries()) n += entry.text.find(part) != std::string::npos;
    return n;
}

// The service stage whose host bridge is the JNI one, reaching the Java host's
// OmbraBridgeObject, which records every call.
class CoordinatorOnTheJvm : public JniTest::JvmTest {
protected:
    // The base resets the recorder first, so calls made while the stage is built are kept. The
    // stage takes the bridge by reference, so the bridge has to exist before it.
    void SetUp() override {
        JvmTest::SetUp();
        bridge = std::make_unique<Host::JniBridge>(JniTest::Vm(), nullptr, HOST_BRIDGE_PACKAGE);
        stage = std::make_unique<ServiceStage>(*bridge);
    }
    // Runs even if SetUp failed before there was a stage, hence the check. The tokens handed to
    // Java are looked for in the log while the stage still holds it, then the stage goes before
    // the bridge it uses. The base comes last, so it also notices an exception left by either of
    // them.
    void TearDown() override {
        if (stage) {
            Names stored;
            for (const auto& call : Calls())
                if (call.rfind("onRequestStoreRefreshToken(", 0) == 0) stored.push_back(TextOf(call));
            stage->ExpectNoSecretInLog(stored);
        }
        stage.reset();
        bridge.reset();
        JvmTest::TearDown();
    }

    // The coordinator's calls that reached Java so far, in order.
    const Names& Calls() {
        // TakeCalls empties the Java recorder, so the calls are added to a list that lasts for the
        // whole test. Calls of other parts of the stage are dropped by name.
        for (auto& call : JniTest::TakeCalls())
            if (IsCoordinatorCall(call.substr(0, call.find('(')))) calls.push_back(call);
        return calls;
    }
    // The bracket is part of the match, so "onVrmLoaded" does not count "onVrmLoadedFromPath". The
    // count covers the whole test, not the time since the last look.
    std::size_t Count(const std::string& method) {
        std::size_t n = 0;
        for (const auto& call : Calls()) n += call.rfind(method + "(", 0) == 0;
        return n;
    }

    std::unique_ptr<Host::JniBridge> bridge;
    std::unique_ptr<ServiceStage> stage;
    Names calls;
};

} // namespace

TEST_F(CoordinatorOnTheJvm, AStoredTokenLinksAndTheJavaHostGetsProfileItemsAndAvatar) {
    if (!std::filesystem::exists(SampleAvatar())) GTEST_SKIP() << SampleAvatar() << " is absent (build sample_avatar)";
    stage->Frames(1);
    EXPECT_EQ(Calls(), Names{"onRequestLoadRefreshToken()"});

    const auto issued = stage->IssueTokens();
    stage->Send("SetRefreshTokenFromNative", issued.refreshToken);
    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 0; }));
    // The load request, the store request and the profile, in that order; the stored text is read
    // from the second.
    ASSERT_EQ(Calls().size(), 3u);
    const std::string stored = TextOf(Calls()[1]);
    // Linking replaces the token, so the host is asked to store a different one from the one it
    // sent.
    EXPECT_NE(stored, issued.refreshToken);
    EXPECT_EQ(Calls(), (Names{"onRequestLoadRefreshToken()", JavaCall("onRequestStoreRefreshToken", stored),
                              JavaCall("onReceiveUserProfileFromOmbra", stage->StandInBody("/user"))}));

    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    EXPECT_EQ(Calls().back(), JavaCall("onReceivedItems", stage->StandInBody("/user/items")));

    stage->Send("LoadVRMFromNative", AvatarFileId);
    // Waits for either outcome, so a failed load shows up in the next check and not as a time-out.
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onVrmLoaded") + Count("onFailedToLoadVrm") > 0; }));
    EXPECT_EQ(Calls().back(), JavaCall("onVrmLoaded", AvatarFileId));
    EXPECT_EQ(Calls().size(), 5u);
    EXPECT_NE(stage->Registry().Avatar(), nullptr);
}

TEST_F(CoordinatorOnTheJvm, AThrowingJavaHostIsIgnoredOnTheHandOversAndLoggedOtherwise) {
    JniTest::FailOn("onReceiveUserProfileFromOmbra");
    JniTest::FailOn("onReceivedItems");
    stage->Frames(1);
    // Taken after the first frame, so only entries written during the hand-overs can change the
    // number.
    const std::size_t logged = stage->Log().Entries().size();

    // The profile and item hand-overs drop the host's exception without a word.
    stage->Send("SetRefreshTokenFromNative", stage->IssueTokens().refreshToken);
    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 0; }));
    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    // Gives a late log entry time to appear before the count is compared.
    stage->Settle();
    EXPECT_EQ(stage->Log().Entries().size(), logged) << "nothing logged for the refused hand-overs";

    // Any other call's exception is logged where it surfaced.
    JniTest::FailOn("onFailedToCoordinateWithVarnelo");
    stage->Send("SetRefreshTokenFromNative", "");
    stage->Send("CoordinateWithVarneloUsingRefreshTokenOnly");
    stage->Frames(2);
    // The recorder notes a call before refusing it, so it is counted once here and its exception
    // is found once in the log.
    EXPECT_EQ(Count("onFailedToCoordinateWithVarnelo"), 1u);
    EXPECT_EQ(Entries(stage->Log(), "host refused onFailedToCoordinateWithVarnelo"), 1u);

    // A refused store request ends that link: no second profile.
    JniTest::FailOn("onRequestStoreRefreshToken");
    stage->Send("SetRefreshTokenFromNative", stage->IssueTokens().refreshToken);
    stage->Send("CoordinateWithVarnelo");
    // More than one, because the first link has already made a store request.
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onRequestStoreRefreshToken") > 1; }));
    stage->Settle();
    EXPECT_EQ(Entries(stage->Log(), "host refused onRequestStoreRefreshToken"), 1u);
    EXPECT_EQ(Count("onReceiveUserProfileFromOmbra"), 1u);

    // The first link stands: its API client still downloads, and a refused load report is logged.
    if (std::filesystem::exists(SampleAvatar())) {
        JniTest::FailOn("onVrmLoaded");
        stage->Send("LoadVRMFromNative", AvatarFileId);
        ASSERT_TRUE(stage->RunUntil([&] { return Count("onVrmLoaded") > 0; }));
        stage->Settle();
        EXPECT_EQ(Entries(stage->Log(), "host refused onVrmLoaded"), 1u);
        // The avatar did load, so the host's refusal must not be turned into a report of a failed
        // load.
        EXPECT_EQ(Count("onFailedToLoadVrm"), 0u);
    }
    for (const auto& entry : stage->Log().Entries()) {
        if (entry.text.find("host refused") == std::string::npos) continue;
        // Relies on the order of LogLevel, where the levels from Error upwards are the serious
        // ones.
        EXPECT_GE(entry.level, Engine::LogLevel::Error) << entry.text;
    }
}
