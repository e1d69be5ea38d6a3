#include "ApiClientFixture.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "ApiClient/V1/Client/InvalidAccessTokenException.h"
#include "ApiClient/V1/Client/OAuthClient.h"
#include "ApiClient/V1/Result/ApiFailureException.h"
#include "ApiClient/V1/Result/DateTime.h"
#include "Tools/varnelo-devserver/SelfSignedCertificate.h"
#include "Tools/varnelo-devserver/ServerThread.h"

#include <httplib.h>

using namespace Tessaly::Varnelo::ApiClient::V1;
using ServiceTests::As;
using VarneloDevServer::Fault;

namespace {

class Failures : public ServiceTests::ApiClientTest {};

// A complete HTTP answer with the given status and body; the default content type is that of a
// problem document.
Fault Respond(const std::string& path, int status, std::string body, std::string type = "application/problem+json") {
    Fault fault;
    fault.path = path;
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = std::move(type);
    return fault;
}

// For faults in how the answer travels rather than in what it says; the other fields keep their
// defaults.
Fault Shape(const std::string& path, Fault::Kind kind) {
    Fault fault;
    fault.path = path;
    fault.kind = kind;
    return fault;
}

struct FailureCase {
    const char* name;
    Fault fault;
    std::string title;
    int status;
    std::string detail; // a prefix of the detail
};

} // namespace

TEST_F(Failures, EveryErrorFormThroughTheHttpPath) {
    // Title and detail come from the body, but the status code comes from the HTTP answer:
    // "statusKeyDiffers" sends 400 with 422 in its body and expects 400. A message and a hint are
    // joined by " / ". A body that is no JSON gives the title "unknown" with the parse error as
    // detail. Without an answer the status is 0, while a truncated body still has the 200 that
    // arrived with the headers.
    const FailureCase cases[] = {
        {"problemDetails404", Respond("/user", 404, R"({"title":"Gone","status":404,"detail":"user left"})"), "Gone",
         404, "user left"},
        {"authorizationError401",
         Respond("/user", 401, R"({"error":"access_denied","message":"denied","hint":"sign in"})", "application/json"),
         "access_denied", 401, "denied / sign in"},
        {"statusKeyDiffers", Respond("/user", 400, R"({"title":"Bad","status":422,"detail":"d"})"), "Bad", 400, "d"},
        {"notJson502", Respond("/user", 502, "<html><body>Bad Gateway</body></html>", "text/html"), "unknown", 502,
         "Engine::JsonError: "},
        {"emptyErrorBody", Respond("/user", 500, ""), "unknown", 500, "Engine::JsonError: the answer has no body"},
        {"droppedConnection", Shape("/user", Fault::Kind::Drop), "unknown", 0, "Empty reply from server"},
        {"truncatedBody", Shape("/user", Fault::Kind::Truncate), "unknown", 200, "transfer closed with"},
    };
    for (const auto& c : cases) {
        server.InjectFault(c.fault);
        auto handle = client->FetchMyUserProfileAsync();
        ASSERT_TRUE(Finish(handle)) << c.name;
        auto failure = As<ApiFailureException>(handle->Error());
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->Title(), c.title) << c.name;
        EXPECT_EQ(std::string(failure->what()), c.title) << c.name;
        EXPECT_EQ(failure->StatusCode(), c.status) << c.name;
        // rfind with position 0 can match at the very start or not at all, so this is a
        // starts-with test. The end of a parser or transport message is left open.
        EXPECT_EQ(failure->Detail().rfind(c.detail, 0), 0u) << c.name << ": " << failure->Detail();
        EXPECT_FALSE(handle->IsCompleted()) << c.name;
    }
}

TEST_F(Failures, RealUnauthorizedAnswerOfTheStandIn) {
    VarneloApiClient stranger("not-a-token");
    auto handle = stranger.FetchMyItemsAsync();
    ASSERT_TRUE(Finish(handle));
    auto failure = As<ApiFailureException>(handle->Error());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->StatusCode(), 401);
    EXPECT_EQ(failure->Title(), "access_denied");
    EXPECT_EQ(failure->Detail(), "The resource owner or authorization server denied the request. / The access token is "
                                 "invalid, expired or revoked");
    // The title shows up twice, first as the exception's message and then as its Title field.
    EXPECT_EQ(failure->ToString(), "Tessaly::Varnelo::ApiClient::V1::ApiFailureException: access_denied, Title: "
                                   "access_denied, StatusCode: 401, Detail: " +
                                       failure->Detail());
}

TEST_F(Failures, SuccessBodiesThatDoNotDecode) {
    // One at a time: a fault applies to whichever matching request arrives first.
    server.InjectFault(Respond("/user", 200, "", "application/json"));
    auto single = client->FetchMyUserProfileAsync();
    ASSERT_TRUE(Finish(single));
    // An empty body cannot become a profile, and with status 200 the caller gets the JSON error
    // itself, not an ApiFailureException.
    EXPECT_TRUE(As<Engine::JsonError>(single->Error()));

    server.InjectFault(Respond("/user/items", 200, "", "application/json"));
    auto text = client->FetchMyItemsAsStringAsync();
    ASSERT_TRUE(Finish(text));
    ASSERT_TRUE(text->IsCompleted());
    // The string form hands the body over undecoded, so the same empty answer is a success here.
    EXPECT_EQ(text->Result(), "");

    server.InjectFault(Respond("/user/items", 200, R"({"data": []})", "application/json"));
    auto empty = client->FetchMyItemsAsync();
    ASSERT_TRUE(Finish(empty));
    ASSERT_TRUE(empty->IsCompleted());
    EXPECT_TRUE(empty->Result().empty());

    server.InjectFault(
        Respond("/user/items", 200,
                R"({"data":[{"itemId":"a","createdAt":"2024-01-01T00:00:00Z"},{"itemId":"b","createdAt":"soon"}]})",
                "application/json"));
    auto badDate = client->FetchMyItemsAsync();
    ASSERT_TRUE(Finish(badDate));
    EXPECT_TRUE(As<DateTimeFormatError>(badDate->Error())) << "one bad element fails the whole list";

    server.InjectFault(Respond("/user", 200, R"({"shape":"other"})", "application/json"));
    auto otherShape = client->FetchMyUserProfileAsync();
    ASSERT_TRUE(Finish(otherShape));
    ASSERT_TRUE(otherShape->IsCompleted());
    // Unknown keys are ignored and a missing userId reads as 0, so a foreign shape completes
    // instead of failing.
    EXPECT_EQ(otherShape->Result().UserId(), 0);
}

TEST_F(Failures, SlowAnswersStillFinish) {
    // The answer comes in five chunks with 30 ms delays, so the handle must stay pending over many
    // frames without giving up.
    Fault slow = Shape("/user/items", Fault::Kind::Slow);
    slow.chunks = 5;
    slow.delayMs = 30;
    server.InjectFault(slow);
    auto handle = client->FetchMyItemsAsync();
    ASSERT_TRUE(Finish(handle));
    ASSERT_TRUE(handle->IsCompleted());
    EXPECT_EQ(handle->Result().size(), 3u);
}

TEST_F(Failures, ThrowingSuccessHandlerFailsTheSameHandle) {
    auto handle = client->FetchMyUserProfileAsync();
    int successes = 0;
    std::string failure;
    // The exception leaves the success handler before the handle counts as completed, so the
    // handle can still take it as its failure. Both handlers therefore run for one request,
    // success first.
    handle->On(
        [&](const UserProfile&) {
            ++successes;
            throw std::runtime_error("consumer broke");
        },
        [&](std::exception_ptr error) { As<std::runtime_error>(error, &failure); });
    ASSERT_TRUE(Finish(handle));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failure, "consumer broke");
    EXPECT_TRUE(handle->HasError());
    EXPECT_FALSE(handle->IsCompleted());
}

TEST_F(Failures, DownloadThatDoesNotDecryptFailsTheHandle) {
    // 47 bytes are one short of the 48-byte header. The second body has a whole header but only 15
    // bytes after it, less than one 16-byte block. Both arrive as good HTTP answers, so it is the
    // decrypter that refuses them.
    server.InjectFault(Respond("/files/file-garden", 200, std::string(47, 'x'), "application/octet-stream"));
    auto shortFile = client->FetchFileAsync("file-garden");
    server.InjectFault(Respond("/files/file-garden", 200, std::string(48 + 15, 'x'), "application/octet-stream"));
    auto oddLength = client->FetchFileAsync("file-garden");
    // Both requests run at once on the same path. It does not matter which one takes which fault,
    // as both must end in a DecryptionError.
    ASSERT_TRUE(RunUntil([&] { return !shortFile->KeepWaiting() && !oddLength->KeepWaiting(); }));
    EXPECT_TRUE(As<DecryptionError>(shortFile->Error()));
    EXPECT_TRUE(As<DecryptionError>(oddLength->Error()));

    server.InjectFault(Shape("/files/file-garden", Fault::Kind::Truncate));
    auto truncated = client->FetchFileAsync("file-garden");
    ASSERT_TRUE(Finish(truncated));
    auto failure = As<ApiFailureException>(truncated->Error());
    ASSERT_TRUE(failure) << "a cut download is a transport failure, not handed to the decrypter";
    EXPECT_EQ(failure->Title(), "unknown");
}

TEST_F(Failures, CreateNeedsAnAccessToken) {
    // The OAuth client exists but has no access token yet, which is the state in which Create must
    // throw.
    auto oauth = OAuthClient::Create();
    server.ClearRequests();
    EXPECT_THROW(VarneloApiClient::Create(), InvalidAccessTokenException);
    // A few frames give a request started by mistake the chance to go out before the log is
    // checked.
    for (int i = 0; i < 3; ++i) runtime.RunFrame(1.0f / 60);
    EXPECT_TRUE(server.Requests().empty());

    // Once the refresh has finished, Create finds a token. The header of the last request shows
    // that it is the one the OAuth client now holds.
    auto refreshed = oauth->RefreshAccessTokenAsync(tokens.refreshToken);
    ASSERT_TRUE(Finish(refreshed));
    auto made = VarneloApiClient::Create();
    auto profile = made->FetchMyUserProfileAsync();
    ASSERT_TRUE(Finish(profile));
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "Bearer " + oauth->AccessToken());
}

TEST_F(Failures, ClientKeepsTheBasePathItWasMadeWith) {
    // Changes the path for clients made from now on. The existing client still reaches the server,
    // while the later one is sent to a port where no listener is expected and fails with status 0.
    VarneloClientManager::SetApiBasePath("http://127.0.0.1:1");
    auto handle = client->FetchMyUserProfileAsync();
    ASSERT_TRUE(Finish(handle));
    EXPECT_TRUE(handle->IsCompleted());
    VarneloApiClient later(tokens.accessToken);
    auto refused = later.FetchMyUserProfileAsync();
    ASSERT_TRUE(Finish(refused));
    auto failure = As<ApiFailureException>(refused->Error());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->StatusCode(), 0);
}

TEST_F(Failures, UnverifiableTlsPeerFailsTheHandle) {
    // A self-signed certificate has no trusted issuer, so the client has to break off during the
    // TLS handshake.
    VarneloDevServer::SelfSignedCertificate certificate;
    httplib::SSLServer impostor(certificate.CertificateFile().c_str(), certificate.KeyFile().c_str());
    std::atomic<int> reached{0};
    // Answers every GET with a decodable profile: if the peer check lapsed, the handle would
    // complete and the counter would rise, instead of the test failing for some unrelated reason.
    // The counter is atomic because handlers run on the server's threads.
    impostor.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.set_content(R"({"userId":666})", "application/json");
    });
    VarneloDevServer::ServerThread serving(impostor);
    int port = serving.Port();
    VarneloClientManager::SetApiBasePath("https://127.0.0.1:" + std::to_string(port));
    VarneloApiClient tls(tokens.accessToken);
    auto handle = tls.FetchMyUserProfileAsync();
    bool done = Finish(handle);
    // Stopped before the first assertion that can leave the test early, and before the request
    // count is read.
    serving.Stop();
    ASSERT_TRUE(done);
    auto failure = As<ApiFailureException>(handle->Error());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Title(), "unknown");
    EXPECT_EQ(failure->StatusCode(), 0);
    EXPECT_EQ(reached.load(), 0) << "no request reached the unverified peer";
}
