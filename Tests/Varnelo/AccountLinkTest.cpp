#include "CoordinatorTest.h"

#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>

using namespace ServiceStageTests;

namespace {

// Exceptions are off in this parse, so a body that is not JSON gives a discarded value here
// instead of a throw. The callers then look up members, which needs an object.
nlohmann::json TokenRequestBody(const VarneloDevServer::RecordedRequest& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
}

// Takes all that follows the last "&state=", whose length is the 7, so the state has to be the
// final parameter. A page ending in "&state=abc" gives "abc". The marker must be present.
std::string PageState(const std::string& page) { return page.substr(page.rfind("&state=") + 7); }

// Builds a fault for the token endpoint, which serves both the refresh and the code exchange. It
// has no effect until it is passed to InjectFault, and that has to happen before the message that
// triggers the request.
VarneloDevServer::Fault TokenAnswer(VarneloDevServer::Fault::Kind kind, int status = 200, std::string body = "") {
    VarneloDevServer::Fault fault;
    fault.kind = kind;
    fault.method = "POST";
    fault.path = "/oauth/token";
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = "application/json";
    return fault;
}

// Counts entries whose whole text equals the given one; an entry that merely contains it is not
// counted. Each comparison adds 0 or 1.
std::size_t Entries(const Engine::LogCapture& log, const std::string& text) {
    std::size_t n = 0;
    for (const auto& entry : log.Entries()) n += entry.text == text;
    return n;
}

} // namespace

TEST_F(CoordinatorTest, AStoredTokenLinksTheAccountAndTheHostGetsProfileItemsAndAvatar) {
    if (!std::filesystem::exists(SampleAvatar())) GTEST_SKIP() << SampleAvatar() << " is absent (build sample_avatar)";
    stage->Frames(3);
    EXPECT_EQ(Calls(), Names{"onRequestLoadRefreshToken"}) << "asked once, when the scene starts";

    const auto issued = stage->IssueTokens();
    stage->Send("SetRefreshTokenFromNative", issued.refreshToken);
    stage->Frames(5);
    EXPECT_TRUE(stage->Server().Requests().empty()) << "handing the token over starts nothing";
    // Kept as the baseline for the pixel comparison at the end, so it has to be taken before any
    // avatar is loaded.
    const std::vector<std::uint8_t> noAvatar = stage->Picture();

    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 0; }));
    // The order matters: the token answer brings both the refresh token to store and the access
    // token that the profile request needs, so the store request comes before the profile.
    EXPECT_EQ(Calls(),
              (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken", "onReceiveUserProfileFromOmbra"}));
    EXPECT_TRUE(stage->OpenedPages().empty());

    const auto tokenRequests = stage->RequestsTo("/oauth/token");
    ASSERT_EQ(tokenRequests.size(), 1u);
    const auto refresh = TokenRequestBody(tokenRequests[0]);
    EXPECT_EQ(refresh["grant_type"], "refresh_token");
    EXPECT_EQ(refresh["refresh_token"], issued.refreshToken);
    const std::string stored = TextOf("onRequestStoreRefreshToken");
    EXPECT_FALSE(stored.empty());
    EXPECT_NE(stored, issued.refreshToken) << "the refresh token of the new answer (the stand-in rotates them)";

    const auto profileRequests = stage->RequestsTo("/user");
    ASSERT_EQ(profileRequests.size(), 1u);
    const std::string bearer = profileRequests[0].Header("Authorization");
    EXPECT_EQ(bearer.rfind("Bearer ", 0), 0u);
    // "Bearer " is 7 characters long, so a longer header means that a token follows the scheme.
    EXPECT_GT(bearer.size(), 7u);
    EXPECT_NE(bearer, "Bearer " + issued.accessToken) << "the access token of the refreshed session";
    EXPECT_EQ(TextOf("onReceiveUserProfileFromOmbra"), stage->StandInBody("/user")) << "the body as served";

    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    ASSERT_EQ(stage->RequestsTo("/user/items").size(), 1u);
    EXPECT_EQ(stage->RequestsTo("/user/items")[0].Header("Authorization"), bearer);
    const std::string items = TextOf("onReceivedItems");
    EXPECT_EQ(items, stage->StandInBody("/user/items")) << "the body as served";

    // The host picks the avatar by what it received.
    std::string fileId;
    const auto received = nlohmann::json::parse(items);
    // Takes the first character item. If the list has none, fileId stays empty and the assertion
    // below stops the test before a load is sent.
    for (const auto& item : received["data"])
        if (item["itemType"] == "character") {
            fileId = item["fileId"];
            break;
        }
    ASSERT_EQ(fileId, AvatarFileId);
    // With no avatar registered beforehand, the one found after the load can only come from this
    // download.
    ASSERT_EQ(stage->Registry().Avatar(), nullptr);
    stage->Send("LoadVRMFromNative", fileId);
    // Waits for either outcome, so a failed load ends the wait at once and shows up in the call
    // list below, not as a timeout.
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onVrmLoaded") + Count("onFailedToLoadVrm") > 0; }));
    EXPECT_EQ(Calls(), (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken",
                              "onReceiveUserProfileFromOmbra", "onReceivedItems", "onVrmLoaded"}));
    EXPECT_EQ(TextOf("onVrmLoaded"), fileId);
    ASSERT_NE(stage->Registry().Avatar(), nullptr) << "the downloaded avatar is registered";
    EXPECT_NE(stage->Registry().GetAvatarAnimator(), nullptr);
    const auto download = stage->RequestsTo("/files/" + fileId);
    ASSERT_EQ(download.size(), 1u);
    // The file request identifies the app by the client id in its query and carries no bearer
    // token, unlike the profile and item requests.
    EXPECT_EQ(download[0].target, "/files/" + fileId + "?client_id=" + stage->Settings().clientId);
    EXPECT_EQ(download[0].Header("Authorization"), "");

    // The stage shows it: the handed-over picture is no longer only the empty stage.
    stage->Frames(3);
    const std::vector<std::uint8_t> withAvatar = stage->Picture();
    // The lambda below reads the first four bytes of noAvatar as its reference pixel, so the
    // picture must not be empty. Equal sizes make the two counts comparable.
    ASSERT_FALSE(noAvatar.empty()) << "no picture to read back";
    ASSERT_EQ(withAvatar.size(), noAvatar.size());
    // Counts the four-byte pixels that differ from the first pixel of the empty stage, not from
    // the pixel at the same place.
    auto differing = [&](const std::vector<std::uint8_t>& picture) {
        std::size_t n = 0;
        for (std::size_t p = 0; p < picture.size(); p += 4)
            n += !std::equal(picture.begin() + std::ptrdiff_t(p), picture.begin() + std::ptrdiff_t(p + 4),
                             noAvatar.begin());
        return n;
    };
    // This justifies the single reference pixel: only if the whole empty stage has that colour
    // does a differing pixel in the other picture mean that something was drawn there.
    EXPECT_EQ(differing(noAvatar), 0u) << "the empty stage is one clear colour";
    // Dividing by 4 turns bytes into pixels, and by 50 takes two percent of them. A picture of 100
    // by 100 pixels has 40000 bytes, so more than 200 pixels must differ.
    EXPECT_GT(differing(withAvatar), withAvatar.size() / 4 / 50) << "the avatar covers some of the picture";

    // Last, as it ends the coordinator's session: the host was given the live token.
    EXPECT_FALSE(stage->RefreshesAtTheStandIn(issued.refreshToken)) << "the handed-over one ended with the refresh";
    EXPECT_TRUE(stage->RefreshesAtTheStandIn(stored)) << "the stored token is the new answer's";
}

// One way of having no usable token. An absent handedOver sends no message at all, while an empty
// string is sent as the host's answer. A case with refused set must have a token, because the test
// dereferences handedOver on that path.
struct SignInCase {
    const char* name;
    std::optional<std::string> handedOver; // none: the host never answered
    bool refused;                          // a token the service refuses

    // GoogleTest finds this through argument-dependent lookup and prints the case by its name
    // instead of dumping its bytes.
    friend void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }
};

class SignInTest : public CoordinatorTest, public ::testing::WithParamInterface<SignInCase> {};

// Runs once for each SignInCase. The cases differ only in how the page comes to open; from there
// on they share the redirect, the code exchange and a second link with the stored token.
TEST_P(SignInTest, WithoutAUsableTokenTheSignInPageLinksThroughTheRedirect) {
    stage->Frames(1);
    if (GetParam().handedOver) stage->Send("SetRefreshTokenFromNative", *GetParam().handedOver);
    stage->Send("CoordinateWithVarnelo");
    if (GetParam().refused) {
        // A refused token costs a round trip to the service before the page opens, so this path
        // waits, while the other one needs a single frame.
        ASSERT_TRUE(stage->RunUntil([&] { return !stage->OpenedPages().empty(); }));
        ASSERT_EQ(stage->RequestsTo("/oauth/token").size(), 1u);
        EXPECT_EQ(TokenRequestBody(stage->RequestsTo("/oauth/token")[0])["refresh_token"], *GetParam().handedOver);
    } else {
        stage->Frames(1);
        EXPECT_EQ(stage->OpenedPages().size(), 1u) << "the page opens at once";
        EXPECT_TRUE(stage->Server().Requests().empty()) << "no token request without a token";
    }
    // Both paths meet here. The size check in the other path does not stop the test, so this one
    // guards the index below.
    ASSERT_EQ(stage->OpenedPages().size(), 1u);
    const std::string page = stage->OpenedPages()[0];
    const auto& settings = stage->Settings();
    const std::string prefix = stage->Server().BaseUrl() +
                               "/oauth/authorize?response_type=code&redirect_uri=" + settings.redirectUri +
                               "&client_id=" + settings.clientId + "&code_challenge=";
    // Searching from position 0 matches only at the start. What follows the prefix, the challenge
    // and the state, is not compared here.
    EXPECT_EQ(page.rfind(prefix, 0), 0u) << page;
    // Ten frames without a redirect show that the pending sign-in neither fails nor repeats by
    // itself.
    stage->Frames(10);
    EXPECT_EQ(Calls(), Names{"onRequestLoadRefreshToken"}) << "waits for the sign-in; no failure call";

    // The host catches the redirect and hands its query to the client manager's object.
    const std::string query = stage->RedirectQuery(page);
    stage->SendTo(Manager, "OnAuthorizationCodeCallback", query);
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 0; }));
    EXPECT_EQ(Calls(),
              (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken", "onReceiveUserProfileFromOmbra"}));
    // The last token request is the exchange in every case; in the refused case the rejected
    // refresh stands before it.
    const auto exchange = stage->RequestsTo("/oauth/token").back();
    EXPECT_EQ(TokenRequestBody(exchange)["grant_type"], "authorization_code");
    // Rebuilds the redirect's query from the code that was sent and the state of the page. With
    // code "abc" and state "xyz" it must read "code=abc&state=xyz", so the code reached the
    // service unchanged.
    EXPECT_EQ("code=" + TokenRequestBody(exchange)["code"].get<std::string>() + "&state=" + PageState(page), query);
    EXPECT_EQ(TextOf("onReceiveUserProfileFromOmbra"), stage->StandInBody("/user"));

    // The token the host was asked to store links the next time without a browser.
    const std::string stored = TextOf("onRequestStoreRefreshToken");
    ASSERT_FALSE(stored.empty());
    stage->Send("SetRefreshTokenFromNative", stored);
    stage->Send("CoordinateWithVarneloUsingRefreshTokenOnly");
    // The first link already counted one profile, so only a second one proves this link. The same
    // holds for the store requests, one for each link.
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 1; }));
    EXPECT_EQ(Count("onRequestStoreRefreshToken"), 2u);
    EXPECT_EQ(Count("onFailedToCoordinateWithVarnelo"), 0u);
    EXPECT_EQ(stage->OpenedPages().size(), 1u);
    EXPECT_EQ(TokenRequestBody(stage->RequestsTo("/oauth/token").back())["refresh_token"], stored);
}

// The last argument names the runs after their cases instead of numbering them. GoogleTest
// requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tokens, SignInTest,
                         ::testing::Values(SignInCase{"NeverHandedOver", std::nullopt, false},
                                           SignInCase{"Empty", "", false},
                                           SignInCase{"Refused", "not-a-token-of-the-service", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Covers the message that must never fall back to the sign-in page: whatever the reason, an
// attempt ends in exactly one failure call.
TEST_F(CoordinatorTest, LinkingWithTheStoredTokenOnlyFailsWithoutOpeningThePage) {
    stage->Frames(1);
    // A token the service revoked since the host stored it.
    const auto revoked = stage->IssueTokens();
    // Revokes the session with a client of its own, past the coordinator, so the stage learns of
    // it only when the service refuses the token.
    httplib::Client http(stage->Server().BaseUrl());
    http.set_read_timeout(5);
    auto revocation = http.Delete("/oauth/tokens", {{"Authorization", "Bearer " + revoked.accessToken}});
    // The result converts to false when no response came, so it is tested before its status is
    // read.
    ASSERT_TRUE(revocation && revocation->status == 204);
    // Takes the revocation out of the record; otherwise the final comparison of all requests with
    // the refreshes would be one too high.
    stage->Server().ClearRequests();

    // The rows share one coordinator, so their order counts: "before the host answered" holds only
    // while no token has been handed over and has to stay first. atOnce marks the rows that fail
    // without a request.
    const struct {
        const char* name;
        std::optional<std::string> handedOver;
        bool atOnce;
    } cases[] = {
        {"before the host answered", std::nullopt, true},
        {"an empty token", "", true},
        {"a refused token", "not-a-token-of-the-service", false},
        {"a revoked token", revoked.refreshToken, false},
        {"a dropped connection", stage->IssueTokens().refreshToken, false},
        {"an answer that is no token record", stage->IssueTokens().refreshToken, false},
    };
    // Running totals, as neither the calls nor the requests are cleared between rows. After the
    // six rows failures is 6 and tokenRequests is 4, since two rows send no request.
    std::size_t failures = 0, tokenRequests = 0;
    for (const auto& c : cases) {
        // The std::string on one side makes this a comparison of text; two plain char pointers
        // would compare addresses.
        if (c.name == std::string("a dropped connection"))
            stage->Server().InjectFault(TokenAnswer(VarneloDevServer::Fault::Kind::Drop));
        if (c.name == std::string("an answer that is no token record"))
            stage->Server().InjectFault(TokenAnswer(VarneloDevServer::Fault::Kind::Respond, 200, "{\"token_type\":"));
        if (c.handedOver) stage->Send("SetRefreshTokenFromNative", *c.handedOver);
        stage->Send("CoordinateWithVarneloUsingRefreshTokenOnly");
        ++failures;
        if (c.atOnce) {
            stage->Frames(1);
            EXPECT_EQ(Count("onFailedToCoordinateWithVarnelo"), failures) << c.name << ": in the frame of the message";
        } else {
            EXPECT_TRUE(stage->RunUntil([&] { return Count("onFailedToCoordinateWithVarnelo") == failures; }))
                << c.name;
            ++tokenRequests;
        }
        // Gives a late second failure call, a repeated request or a page time to appear before the
        // totals are checked again.
        stage->Settle();
        EXPECT_EQ(Count("onFailedToCoordinateWithVarnelo"), failures) << c.name << ": one call per attempt";
        EXPECT_EQ(stage->RequestsTo("/oauth/token").size(), tokenRequests) << c.name;
        EXPECT_TRUE(stage->OpenedPages().empty()) << c.name;
    }
    EXPECT_EQ(Count("onRequestStoreRefreshToken"), 0u);
    EXPECT_EQ(Count("onReceiveUserProfileFromOmbra"), 0u);
    EXPECT_EQ(stage->Server().Requests().size(), tokenRequests) << "nothing but the refreshes";
}

// Two attempts wait at the same time, each with its own state in its page. Only the redirect that
// matches the later page may lead to a token request.
TEST_F(CoordinatorTest, OfTwoQuickSignInsOnlyTheSecondPageIsAccepted) {
    stage->Frames(1);
    stage->Send("CoordinateWithVarnelo");
    stage->Send("CoordinateWithVarnelo");
    stage->Frames(1);
    ASSERT_EQ(stage->OpenedPages().size(), 2u);
    EXPECT_NE(PageState(stage->OpenedPages()[0]), PageState(stage->OpenedPages()[1]));
    const std::string first = stage->RedirectQuery(stage->OpenedPages()[0]);
    const std::string second = stage->RedirectQuery(stage->OpenedPages()[1]);

    stage->SendTo(Manager, "OnAuthorizationCodeCallback", first);
    stage->Settle();
    // The redirect is turned down by its state before its code is used, which leaves the later
    // sign-in still waiting.
    EXPECT_EQ(Entries(stage->Log(), "State Parameter is invalid"), 1u);
    EXPECT_TRUE(stage->RequestsTo("/oauth/token").empty()) << "the first page's code is not exchanged";
    EXPECT_EQ(Calls(), Names{"onRequestLoadRefreshToken"});

    stage->SendTo(Manager, "OnAuthorizationCodeCallback", second);
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 0; }));
    stage->Settle();
    EXPECT_EQ(Calls(),
              (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken", "onReceiveUserProfileFromOmbra"}))
        << "one link; the first attempt keeps waiting on its own client";
    ASSERT_EQ(stage->RequestsTo("/oauth/token").size(), 1u);
    EXPECT_EQ("code=" + TokenRequestBody(stage->RequestsTo("/oauth/token")[0])["code"].get<std::string>() +
                  "&state=" + PageState(stage->OpenedPages()[1]),
              second);
    // The count is still the one from the first redirect, so the second passed the state check.
    EXPECT_EQ(Entries(stage->Log(), "State Parameter is invalid"), 1u);
}

// Goes through three stages in order: no attempt yet, an attempt without tokens, and a real link.
// The later checks build on the requests and log entries left by the earlier stages.
TEST_F(CoordinatorTest, DisconnectingRevokesAfterALinkAndDoesNothingBeforeAnyAttempt) {
    stage->Frames(1);
    stage->Send("DisconnectVarnelo");
    stage->Settle();
    EXPECT_EQ(Calls(), Names{"onRequestLoadRefreshToken"});
    EXPECT_TRUE(stage->Server().Requests().empty());

    // An attempt that got no tokens: the service refuses the revocation, which is logged, and
    // the host keeps its stored token.
    stage->Send("CoordinateWithVarneloUsingRefreshTokenOnly");
    // Without a token the attempt fails within this frame and sends nothing. Still, it changes
    // what a disconnect does: from here on a revocation is sent.
    stage->Frames(1);
    const std::size_t exceptions = stage->Log().Count(Engine::LogLevel::Exception);
    stage->Send("DisconnectVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return stage->Log().Count(Engine::LogLevel::Exception) > exceptions; }));
    stage->Settle();
    ASSERT_EQ(stage->RequestsTo("/oauth/tokens").size(), 1u);
    // The scheme with nothing after it: the attempt left no access token to send.
    EXPECT_EQ(stage->RequestsTo("/oauth/tokens")[0].Header("Authorization"), "Bearer ");
    EXPECT_EQ(stage->Log().Count(Engine::LogLevel::Exception), exceptions + 1);
    EXPECT_EQ(Count("onRequestDeleteRefreshToken"), 0u);

    ASSERT_TRUE(LinkWithStoredToken());
    // Read before disconnecting, to show below that the revocation names the token of this very
    // link.
    const std::string bearer = stage->RequestsTo("/user").back().Header("Authorization");
    stage->Send("DisconnectVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onRequestDeleteRefreshToken") > 0; }));
    stage->Settle();
    EXPECT_EQ(Count("onRequestDeleteRefreshToken"), 1u);
    // The refused revocation is still on record at index 0, so the one for the link is at index 1.
    ASSERT_EQ(stage->RequestsTo("/oauth/tokens").size(), 2u);
    EXPECT_EQ(stage->RequestsTo("/oauth/tokens")[1].Header("Authorization"), bearer);
    // No further exception was logged, so this revocation went through, and only then was the host
    // asked to delete its token.
    EXPECT_EQ(stage->Log().Count(Engine::LogLevel::Exception), exceptions + 1);

    // The API client keeps the revoked token: the service refuses the item list, and neither the
    // host nor the log hears of it.
    const std::size_t logged = stage->Log().Entries().size();
    stage->Send("OnRequestItemsFromNative");
    // Waiting for the request first gives the checks below their meaning: without it, no items and
    // no log entry could just mean that nothing had been sent yet.
    ASSERT_TRUE(stage->RunUntil([&] { return !stage->RequestsTo("/user/items").empty(); }));
    stage->Settle();
    EXPECT_EQ(stage->RequestsTo("/user/items")[0].Header("Authorization"), bearer);
    EXPECT_EQ(Count("onReceivedItems"), 0u);
    EXPECT_EQ(stage->Log().Entries().size(), logged);
    EXPECT_EQ(Calls().back(), "onRequestDeleteRefreshToken");
}

// The coordinator does not adopt the rotated refresh token by itself; it goes on using what the
// host handed over last. A failure caused by that must not undo the existing link.
TEST_F(CoordinatorTest, ALaterAttemptUsesTheTokenTheHostLastHandedOverAndTheLinkStands) {
    stage->Frames(1);
    const auto issued = stage->IssueTokens();
    stage->Send("SetRefreshTokenFromNative", issued.refreshToken);
    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > 0; }));

    // The host did not hand the new token over, so the old, now used-up one is sent again.
    stage->Send("CoordinateWithVarneloUsingRefreshTokenOnly");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onFailedToCoordinateWithVarnelo") > 0; }));
    ASSERT_EQ(stage->RequestsTo("/oauth/token").size(), 2u);
    EXPECT_EQ(TokenRequestBody(stage->RequestsTo("/oauth/token")[1])["refresh_token"], issued.refreshToken);

    // The failed attempt leaves the linked API client in place.
    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    // The same bearer as in the first link's profile request shows that the items were fetched
    // with the session from before the failed attempt.
    EXPECT_EQ(stage->RequestsTo("/user/items")[0].Header("Authorization"),
              stage->RequestsTo("/user")[0].Header("Authorization"));
    EXPECT_EQ(Calls(), (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken",
                              "onReceiveUserProfileFromOmbra", "onFailedToCoordinateWithVarnelo", "onReceivedItems"}));
}

// Two ways for a link to stop after the store request, run on one stage. They differ in what
// remains: without an access token there is no link, but after a failed profile request the link
// is usable.
TEST_F(CoordinatorTest, TokensWithoutAnAccessTokenOrAFailedProfileRequestStopAfterTheStoreRequest) {
    stage->Frames(1);
    // Registered tokens without an access token: the host stores the refresh token, and no API
    // client is made, so the profile is never asked for.
    stage->Server().InjectFault(TokenAnswer(
        VarneloDevServer::Fault::Kind::Respond, 200,
        R"({"token_type":"Bearer","expires_in":3600,"access_token":"","refresh_token":"refresh-without-access"})"));
    stage->Send("SetRefreshTokenFromNative", stage->IssueTokens().refreshToken);
    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onRequestStoreRefreshToken") > 0; }));
    stage->Settle();
    EXPECT_EQ(TextOf("onRequestStoreRefreshToken"), "refresh-without-access");
    EXPECT_TRUE(stage->RequestsTo("/user").empty());
    EXPECT_EQ(Entries(stage->Log(), "the service's tokens carry no access token; the account is not linked"), 1u);
    stage->Send("OnRequestItemsFromNative");
    stage->Settle();
    EXPECT_TRUE(stage->RequestsTo("/user/items").empty()) << "still not linked";

    // The service fails the profile request: nothing reaches the host, and nothing the log.
    VarneloDevServer::Fault profileFails;
    profileFails.method = "GET";
    profileFails.path = "/user";
    profileFails.status = 503;
    profileFails.body = R"({"title":"Service Unavailable","status":503,"detail":"maintenance"})";
    stage->Server().InjectFault(profileFails);
    // Taken after the first half, whose missing access token was logged, so only entries from the
    // profile failure would raise it.
    const std::size_t logged = stage->Log().Entries().size();
    stage->Send("SetRefreshTokenFromNative", stage->IssueTokens().refreshToken);
    stage->Send("CoordinateWithVarnelo");
    ASSERT_TRUE(stage->RunUntil([&] { return !stage->RequestsTo("/user").empty(); }));
    stage->Settle();
    EXPECT_EQ(stage->Log().Entries().size(), logged);
    // One store request from each half and no profile. The failed profile request is not reported
    // as a failed link either.
    EXPECT_EQ(Calls(),
              (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken", "onRequestStoreRefreshToken"}));

    // That link stands all the same: the items come.
    stage->Send("OnRequestItemsFromNative");
    ASSERT_TRUE(stage->RunUntil([&] { return Count("onReceivedItems") > 0; }));
    EXPECT_TRUE(stage->OpenedPages().empty());
}

// Leaves a download and a sign-in pending, replaces the scene, and then checks which of the
// results still reach the host.
TEST_F(CoordinatorTest, ASceneChangeEndsTheCoordinatorsWaitsButNotTheRequests) {
    stage->Frames(1);
    ASSERT_TRUE(LinkWithStoredToken());
    stage->Send("LoadVRMFromNative", AvatarFileId);
    // An empty token makes the next attempt open the sign-in page straight away, without a refresh
    // that would add to the token requests counted below.
    stage->Send("SetRefreshTokenFromNative", "");
    stage->Send("CoordinateWithVarnelo");
    stage->Frames(1);
    ASSERT_EQ(stage->OpenedPages().size(), 1u);

    stage->Runtime().LoadScene(stage->Runtime().AssetsDir() / "Scenes" / "Stage.json");
    stage->Frames(1);
    EXPECT_EQ(Count("onRequestLoadRefreshToken"), 2u) << "the new scene's coordinator asks again";

    // The sign-in completes at the client manager, which outlives the scene; no coordinator waits for it.
    stage->SendTo(Manager, "OnAuthorizationCodeCallback", stage->RedirectQuery(stage->OpenedPages()[0]));
    // The first of the two is the refresh of the initial link, the second the exchange of the
    // redirect's code.
    ASSERT_TRUE(stage->RunUntil([&] { return stage->RequestsTo("/oauth/token").size() == 2; }));
    stage->Settle();
    ASSERT_EQ(stage->RequestsTo("/files/" + std::string(AvatarFileId)).size(), 1u) << "the download ran on";
    stage->Send("OnRequestItemsFromNative");
    stage->Settle();
    // The exchange adds no second store request or profile, and the download no avatar call: those
    // waits ended with the old coordinator. The last entry is the new scene's own request for a
    // token.
    EXPECT_EQ(Calls(), (Names{"onRequestLoadRefreshToken", "onRequestStoreRefreshToken",
                              "onReceiveUserProfileFromOmbra", "onRequestLoadRefreshToken"}));
    EXPECT_TRUE(stage->RequestsTo("/user/items").empty()) << "the new coordinator is not linked";
    EXPECT_EQ(stage->Registry().Avatar(), nullptr);
}
