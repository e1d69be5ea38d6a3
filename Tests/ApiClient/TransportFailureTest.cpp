/*
 * Points API and OAuth clients at servers that refuse, redirect, garble, drop or cut short an
 * answer, or whose answers exceed a size limit, and checks the failure each request ends with. A
 * test first changes the shared manager's base path or limits and only then makes its client,
 * because a client keeps the base path it was made with. It then runs frames until the handle
 * stops waiting and unpacks the stored error with As.
 */
#include "ApiClientFixture.h"

#include "ApiClient/V1/Client/OAuthClient.h"
#include "ApiClient/V1/Result/ApiFailureException.h"
#include "ApiClient/V1/Result/ExceptionText.h"
#include "Tools/varnelo-devserver/RecordingServer.h"
#include "Tools/varnelo-devserver/SelfSignedCertificate.h"
#include "Tools/varnelo-devserver/ServerThread.h"

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace Tessaly::Varnelo::ApiClient::V1;
using ServiceTests::As;
using VarneloDevServer::Fault;
using VarneloDevServer::RecordingServer;

namespace {

class Transport : public ServiceTests::ApiClientTest {};

// Answers every connection with a line that is no HTTP status line, then closes.
class GarbageServer {
public:
    // The zeroed address leaves sin_port at 0, so the kernel picks a free port, which getsockname
    // then reads back. The socket listens before the constructor returns, so a client that
    // connects before the thread reaches accept is queued rather than refused.
    GarbageServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            int peer = accept(fd_, nullptr, nullptr);
            if (peer < 0) return;
            // The request is read before the answer goes out, because closing a socket with unread
            // input can reset the connection and lose the answer on its way.
            char request[4096];
            (void)!recv(peer, request, sizeof request, 0);
            // The length leaves out the terminating zero byte. MSG_NOSIGNAL turns a write to a
            // closed peer into an error return instead of a signal that would end the test
            // process.
            const char answer[] = "SMTP ready\r\n\r\n";
            (void)!send(peer, answer, sizeof answer - 1, MSG_NOSIGNAL);
            close(peer);
        });
    }
    // Shutdown wakes a thread still blocked in accept when no client came; accept then fails, the
    // thread returns and join can finish.
    ~GarbageServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1, port_ = 0;
    std::thread thread_;
};

} // namespace

// Statuses 307 and 308 ask a client to repeat the same method and body elsewhere, so following
// them would carry the refresh token to the second server. That server would grant tokens, so a
// followed redirect would show up as a success as well as a recorded request.
TEST_F(Transport, TokenAndRevocationRequestsFollowNoRedirect) {
    RecordingServer elsewhere;
    elsewhere.Route("POST", ".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"token_type":"Bearer","expires_in":3600,"access_token":"a","refresh_token":"r"})",
                        "application/json");
    });
    elsewhere.Route("DELETE", ".*", [](const httplib::Request&, httplib::Response&) {});
    elsewhere.Start();
    RecordingServer redirecting;
    const std::string target = elsewhere.BaseUrl() + "/oauth/token";
    for (const char* method : {"POST", "DELETE"})
        redirecting.Route(method, ".*", [&](const httplib::Request& req, httplib::Response& res) {
            res.status = req.method == "POST" ? 307 : 308;
            res.set_header("Location", target);
        });
    redirecting.Start();
    manager->ApiBasePath(redirecting.BaseUrl());

    auto oauth = OAuthClient::Create();
    auto refresh = oauth->RefreshAccessTokenAsync("refresh-me");
    auto revoke = oauth->DeleteTokensAsync();
    ASSERT_TRUE(RunUntil([&] { return !refresh->KeepWaiting() && !revoke->KeepWaiting(); }));
    auto refused = As<ApiFailureException>(refresh->Error());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Title(), "unknown");
    EXPECT_EQ(refused->StatusCode(), 307);
    EXPECT_NE(refused->Detail().find("redirect (307)"), std::string::npos) << refused->Detail();
    auto revocation = As<ApiFailureException>(revoke->Error());
    ASSERT_TRUE(revocation);
    EXPECT_EQ(revocation->StatusCode(), 308);
    // Neither failure may count as a registered token, so this handle still waits.
    EXPECT_TRUE(oauth->OnTokenRegisteredAsync()->KeepWaiting());
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the refresh token went to " << target;
    EXPECT_EQ(redirecting.Requests().size(), 2u);
}

TEST_F(Transport, EveryTransportFailureTellsItsReason) {
    VarneloDevServer::SelfSignedCertificate certificate;
    httplib::SSLServer impostor(certificate.CertificateFile().c_str(), certificate.KeyFile().c_str());
    impostor.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "text/plain"); });
    VarneloDevServer::ServerThread serving(impostor);
    GarbageServer garbage;
    struct Case {
        const char* name;
        std::string base;
        std::optional<Fault> fault;
        int status;
        std::string reason; // a part of the detail
    };
    Fault drop, truncate;
    drop.kind = Fault::Kind::Drop;
    truncate.kind = Fault::Kind::Truncate;
    drop.path = truncate.path = "/user";
    // The status is 0 where no valid status line arrived. In the truncated case the 200 came
    // before the body broke off, so the failure carries it. HTTP/0.9 is the version whose answers
    // have no status line, hence the text expected for the garbage server.
    const Case cases[] = {
        {"refused", "http://127.0.0.1:1", {}, 0, "Couldn't connect to server"},
        {"malformed base", "http://[127.0.0.1", {}, 0, "URL"},
        {"untrusted certificate", "https://127.0.0.1:" + std::to_string(serving.Port()), {}, 0, "certificate"},
        {"garbage status line", garbage.Base(), {}, 0, "HTTP/0.9"},
        {"dropped", server.BaseUrl(), drop, 0, "Empty reply from server"},
        {"truncated", server.BaseUrl(), truncate, 200, "transfer closed with"},
    };
    for (const auto& c : cases) {
        Engine::LogCapture log;
        manager->ApiBasePath(c.base);
        if (c.fault) server.InjectFault(*c.fault);
        VarneloApiClient api(tokens.accessToken);
        auto handle = api.FetchMyUserProfileAsync();
        ASSERT_TRUE(Finish(handle)) << c.name;
        auto failure = As<ApiFailureException>(handle->Error());
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->Title(), "unknown") << c.name;
        EXPECT_EQ(failure->StatusCode(), c.status) << c.name;
        EXPECT_NE(failure->Detail().find(c.reason), std::string::npos) << c.name << ": " << failure->Detail();
        EXPECT_TRUE(log.Contains(failure->Detail())) << c.name << ": the log tells the reason too";
        EXPECT_FALSE(log.Contains(tokens.accessToken)) << c.name;
    }
}

TEST_F(Transport, ApiAnswersAndFilesHaveTheirOwnLimits) {
    Engine::TransferLimits api, file;
    // The profile JSON is longer than 64 bytes and the file has 4096 against 1024, so both
    // requests must fail.
    api.maxAnswerBytes = 64;
    file.maxAnswerBytes = 1024;
    manager->Limits(api, file);
    VarneloApiClient limited(tokens.accessToken);
    auto profile = limited.FetchMyUserProfileAsync();
    auto garden = limited.FetchFileAsync("file-garden"); // 4 KiB
    ASSERT_TRUE(Finish(profile));
    ASSERT_TRUE(Finish(garden));
    for (const auto& error : {profile->Error(), garden->Error()}) {
        auto failure = As<ApiFailureException>(error);
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->Detail().find("announces more than the limit"), std::string::npos) << failure->Detail();
    }

    // Files may now take 1048576 bytes while API answers stay at 64, so the 4096-byte download
    // succeeds only if the file limit alone governs it.
    file.maxAnswerBytes = 1 << 20;
    manager->Limits(api, file);
    VarneloApiClient roomier(tokens.accessToken);
    auto again = roomier.FetchFileAsync("file-garden");
    ASSERT_TRUE(Finish(again));
    EXPECT_TRUE(again->IsCompleted()) << DescribeException(again->Error());
}
