#include "CoordinatorTest.h"

#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Scripts/Varnelo/VarneloClient.h"
#include "Tests/Support/Emulation.h"

#include <fstream>
#include <iterator>

using namespace ServiceStageTests;

namespace {

VarneloDevServer::Fault Answer(const std::string& path, std::string body) {
    VarneloDevServer::Fault fault;
    fault.kind = VarneloDevServer::Fault::Kind::Respond;
    fault.method = "GET";
    fault.path = path;
    fault.status = 200;
    fault.body = std::move(body);
    fault.contentType = "application/vnd.varnelo.v1+json";
    return fault;
}

} // namespace

TEST_F(CoordinatorTest, NothingIsAskedOfTheServiceBeforeALinkOrForAnEmptyFileId) {
    stage->Frames(1);
    stage->Send("OnRequestItemsFromNative");
    stage->Send("LoadVRMFromNative", AvatarFileId);
    stage->Settle();
    EXPECT_EQ(Calls(), Names{"onRequestLoadRefreshToken"});
    EXPECT_TRUE(stage->Server().Requests().empty());

    ASSERT_TRUE(LinkWithStoredToken());
    stage->Send("LoadVRMFromNative", "");
    stage->Settle();
    EXPECT_EQ(stage->Server().Requests().size(), 2u) << "the refresh and the profile only";
    EXPECT_EQ(Calls().back(), "onReceiveUserProfileFromOmbra");
    EXPECT_EQ(stage->Registry().Avatar(), nullptr);
}

TEST_F(CoordinatorTest, ProfileAndItemTextsReachTheHostExactlyAsServed) {
    // Members the library's records do not know, odd spacing and escapes: nothing is re-encoded.
    const std::string profile =
        "{ \"userId\" : 1,\"name\":\"Zo\\u00eb \xF0\x9F\x98\x80\",  \"profileText\":\"line\\nbreak\",\"icon\":\"\","
        "\"isBanned\":false, \"badge\" : {\"level\": 2.50, \"tags\": [null, \"x\"]} }";
    const std::string emptyBox = "{\"data\" : [ ]}";
    stage->Server().InjectFault(Answer("/user", profile));
    stage->Server().InjectFault(Answer("/user/items", emptyBox));
    stage->Frames(1);
    ASSERT_TRUE(LinkWithStoredToken());
    EXPECT_EQ(TextOf("onReceiveUserProfileFromOmbra"), profile);
    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    EXPECT_EQ(TextOf("onReceivedItems"), emptyBox);
}

TEST_F(CoordinatorTest, AnAvatarTheLoaderFailsThroughItsCallbackIsReportedOnceWithItsFileId) {
    if (!std::filesystem::exists(SampleAvatar())) GTEST_SKIP() << SampleAvatar() << " is absent (build sample_avatar)";
    auto* loader = stage->Runtime().FindComponent<DorozarIvazAvatar::AvatarLoader>();
    ASSERT_NE(loader, nullptr);
    stage->Frames(1);
    ASSERT_TRUE(LinkWithStoredToken());
    stage->Send("LoadVRMFromNative", AvatarFileId);
    // The download has been parsed and its build begun; it has not answered yet.
    ASSERT_TRUE(stage->RunUntil([&] { return loader->CurrentImporterContext() != nullptr; }));
    ASSERT_EQ(Count("onVrmLoaded") + Count("onFailedToLoadVrm"), 0u);
    // The host switches to a local avatar before that: the loader fails the download's build.
    stage->Runtime().SendMessage("Avatar", "LoadVRMFromPath", SampleAvatar().string());
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onVrmLoadedFromPath") > 0; }));
    stage->Settle();
    ASSERT_EQ(Count("onFailedToLoadVrm"), 1u);
    EXPECT_EQ(TextOf("onFailedToLoadVrm"), AvatarFileId);
    EXPECT_EQ(Count("onVrmLoaded"), 0u);
    EXPECT_NE(stage->Registry().Avatar(), nullptr) << "the local avatar";
}

TEST_F(CoordinatorTest, AFileThatDoesNotDownloadOrDoesNotParseEndsWithoutABridgeCall) {
    stage->Frames(1);
    ASSERT_TRUE(LinkWithStoredToken());
    const Names linked = Calls();

    // A file unknown to the service, or one that does not decrypt: the download fails before the
    // loader is involved, and the log names the file and the reason.
    VarneloDevServer::Fault damaged = Answer(std::string("/files/") + AvatarFileId, std::string(64, 'x'));
    damaged.contentType = "application/octet-stream";
    stage->Server().InjectFault(damaged);
    const struct {
        std::string fileId;
        std::string reason;
    } failures[] = {{"file-unknown", "(status 404)"}, {AvatarFileId, "padding check failed"}};
    for (const auto& failure : failures) {
        const std::size_t logged = stage->Log().Entries().size();
        const auto warnings = [&] {
            std::vector<std::string> texts;
            auto entries = stage->Log().Entries();
            for (std::size_t n = logged; n < entries.size(); ++n)
                if (entries[n].level == Engine::LogLevel::Warning) texts.push_back(entries[n].text);
            return texts;
        };
        stage->Send("LoadVRMFromNative", failure.fileId);
        // The decryption runs on a worker, after the transfer: the warning comes when it fails.
        ASSERT_TRUE(stage->RunUntil([&] { return !warnings().empty(); })) << failure.fileId;
        stage->Settle();
        ASSERT_EQ(warnings().size(), 1u) << failure.fileId;
        const std::string warning = warnings()[0];
        EXPECT_NE(warning.find("\"" + failure.fileId + "\""), std::string::npos) << warning;
        EXPECT_NE(warning.find(failure.reason), std::string::npos) << warning;
        EXPECT_EQ(warning.find("::"), std::string::npos) << "no type names: " << warning;
    }

    // The stand-in's prop file is no GLB: the loader refuses it once it has been parsed.
    stage->Send("LoadVRMFromNative", "file-lantern");
    EXPECT_TRUE(stage->RunUntil([&] {
        return stage->Log().Contains("downloaded avatar file-lantern does not parse: ");
    })) << "the refused file is named in the log";
    stage->Settle();

    EXPECT_EQ(Calls(), linked);
    EXPECT_EQ(stage->Registry().Avatar(), nullptr);
}

TEST_F(CoordinatorTest, AHostThatCannotTakeTheProfileOrTheItemsHearsNothingMoreOfThem) {
    stage->Frames(1);
    // Without the host's activity class the profile is not handed over.
    bridge.RemoveClass(DorozarIvazStreaming::Varnelo::VarneloClient::ANDROID_ACTIVTY_NAME);
    const std::size_t logged = stage->Log().Entries().size();
    stage->Send("SetRefreshTokenFromNative", stage->IssueTokens().refreshToken);
    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return !stage->RequestsTo("/user").empty(); }));
    stage->Settle();
    EXPECT_EQ(Calls(), (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken"}));

    // A host method that throws on the item list: reached, and the failure dropped.
    bridge.FailMethod("onReceivedItems");
    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    stage->Settle();
    EXPECT_EQ(stage->Log().Entries().size(), logged) << "neither failure is logged";

    // Still linked: the items are asked for again and handed over once the host takes them.
    bridge = Host::RecordingBridge();
    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    EXPECT_EQ(TextOf("onReceivedItems"), stage->StandInBody("/user/items"));
}

TEST_F(CoordinatorTest, TwoDownloadsAreEachReportedOnceWithTheirOwnFileId) {
    if (!std::filesystem::exists(SampleAvatar())) GTEST_SKIP() << SampleAvatar() << " is absent (build sample_avatar)";
    std::ifstream in(SampleAvatar(), std::ios::binary);
    const std::vector<std::uint8_t> avatar((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stage->Server().PutItemFile("file-second", avatar);
    // The second download arrives well after the first has downloaded and decrypted, also where the stage runs
    // many times slower than natively.
    VarneloDevServer::Fault slow;
    slow.kind = VarneloDevServer::Fault::Kind::Slow;
    slow.method = "GET";
    slow.path = "/files/file-second";
    slow.chunks = 4;
    slow.delayMs = 100 * StageTest::TimeScale;
    stage->Server().InjectFault(slow);
    stage->Frames(1);
    ASSERT_TRUE(LinkWithStoredToken());
    stage->Send("LoadVRMFromNative", AvatarFileId);
    stage->Send("LoadVRMFromNative", "file-second");
    auto reported = [&](const std::string& fileId) {
        std::size_t n = 0;
        for (const char* method : {"onVrmLoaded", "onFailedToLoadVrm"})
            for (const auto& call : bridge.CallsOf(method)) n += std::get<std::string>(call.args.at(0)) == fileId;
        return n;
    };
    ASSERT_TRUE(stage->RunUntil([&] { return reported(AvatarFileId) > 0 && reported("file-second") > 0; }));
    stage->Settle();
    EXPECT_EQ(reported(AvatarFileId), 1u);
    EXPECT_EQ(reported("file-second"), 1u);
    ASSERT_FALSE(bridge.CallsOf("onVrmLoaded").empty());
    EXPECT_EQ(TextOf("onVrmLoaded", Count("onVrmLoaded") - 1), "file-second") << "the later download is shown";
    EXPECT_NE(stage->Registry().Avatar(), nullptr);
}
