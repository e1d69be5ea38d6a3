/*
 * Drives WebRequest over real loopback connections and checks what goes on the wire, how an
 * exchange ends, and when the caller learns of it. A request is configured, sent, and then
 * advanced by frames: the transfer itself proceeds between them, but results and progress become
 * visible only when a frame runs. The plain http tests share a fixture with one runtime and one
 * recording server, while the TLS tests start their own server with a self-signed certificate.
 * Server handlers run on other threads, so what they share with a test has to be synchronized.
 */
#include "Pump.h"

#include "Engine/Core/Routine.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Net/TrustRoots.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Tools/varnelo-devserver/RecordingServer.h"
#include "Tools/varnelo-devserver/SelfSignedCertificate.h"
#include "Tools/varnelo-devserver/ServerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

using Engine::WebRequest;
using Engine::WebRequestResult;
using NetTests::RunUntil;
using VarneloDevServer::RecordingServer;

namespace {

// Gives each test a fresh runtime and a server whose routes produce the endings a client has to
// tell apart: a normal answer, a chosen status, a lost connection, a short body and a slow one.
class WebRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server.Route("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/octet-stream");
        });
        server.Route("GET", "/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            // The first capture group of the route is the number, so "/status/404" answers with
            // 404.
            res.status = std::stoi(req.matches[1]);
            res.set_content("{\"title\":\"status\"}", "application/json");
        });
        server.Route("GET", "/drop",
                     [](const httplib::Request&, httplib::Response&) { RecordingServer::DropConnection(); });
        server.Route("GET", "/truncated", [](const httplib::Request&, httplib::Response& res) {
            // The headers promise 1000 bytes and go out before the body breaks off, so the client
            // has a status of 200 and 400 bytes when the transfer fails.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false; // the connection closes 600 bytes short
                                         std::string part(400, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        server.Route("GET", "/slow", [](const httplib::Request&, httplib::Response& res) {
            // Ten chunks of 4000 bytes with a pause of 30 ms before each, so the download lasts at
            // least 300 ms and spans many frames.
            res.set_content_provider(40000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                         // Each chunk has its own letter: offset 0 gives 'a',
                                         // offset 4000 gives 'b', and so on up to 'j', which lets
                                         // a test check position as well as length.
                                         std::string part(4000, static_cast<char>('a' + offset / 4000));
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        server.Route("GET", "/",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        // Starts last, after the routes are registered.
        server.Start();
    }

    // Returns the request unsent, because headers and a body can be set only before Send. The
    // buffer is what Text and Data read from later.
    std::shared_ptr<WebRequest> Request(const std::string& path, const std::string& method = "GET") {
        auto request = std::make_shared<WebRequest>(server.BaseUrl() + path, method);
        request->AttachResponseBuffer();
        return request;
    }

    // False means the wait timed out, so callers assert on it before they read a result.
    bool Finish(const std::shared_ptr<WebRequest>& request) {
        return RunUntil(runtime, [&] { return request->IsDone(); });
    }

    Engine::Runtime runtime;
    RecordingServer server;
};

} // namespace

TEST_F(WebRequests, SendsHeadersInTheOrderSetAndNoneOfItsOwn) {
    auto post = Request("/echo", "POST");
    post->SetRequestHeader("Content-Type", "application/problem+json");
    post->SetRequestHeader("Accept", "application/vnd.varnelo.v1+json");
    post->SetRequestHeader("Authorization", "Bearer t0k3n");
    std::string body(5000, 'b'); // large enough that curl would ask for 100-continue by itself
    post->SetRawBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    post->Send();
    // Sent while the POST is still under way, so both are in flight together.
    auto get = Request("/");
    get->Send();
    ASSERT_TRUE(Finish(post));
    ASSERT_TRUE(Finish(get));

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // The two may arrive in either order, so they are told apart by method.
    const auto& p = seen[0].method == "POST" ? seen[0] : seen[1];
    const auto& g = seen[0].method == "POST" ? seen[1] : seen[0];
    EXPECT_EQ(p.RequestLine(), "POST /echo HTTP/1.1");
    // The exact list also proves absence: no Expect for the 5000-byte body, and no User-Agent or
    // default Accept.
    EXPECT_EQ(p.HeaderNames(),
              (std::vector<std::string>{"Host", "Content-Type", "Accept", "Authorization", "Content-Length"}));
    EXPECT_EQ(p.Header("Authorization"), "Bearer t0k3n");
    EXPECT_EQ(p.Header("Content-Length"), "5000");
    EXPECT_EQ(p.body, body);
    EXPECT_EQ(g.RequestLine(), "GET / HTTP/1.1");
    EXPECT_EQ(g.HeaderNames(), std::vector<std::string>{"Host"});

    EXPECT_EQ(post->Result(), WebRequestResult::Success);
    EXPECT_EQ(post->ResponseCode(), 200);
    EXPECT_EQ(post->Text(), body);
    EXPECT_EQ(get->Text(), "ok");
    EXPECT_EQ(post->UploadProgress(), 1.0f);
    EXPECT_TRUE(post->Error().empty());
}

// The dividing line runs between 399 and 400: below it a complete answer is a success, from it on
// a ProtocolError that still delivers its body. An exchange that breaks is a ConnectionError
// whatever the status, so the truncated body counts as one in spite of its 200. Where no response
// arrived, the status is 0. The route sets a body for 204 too, but that status carries none, so
// the text is empty.
TEST_F(WebRequests, VerdictsOfEveryEnding) {
    struct Case {
        std::string url;
        WebRequestResult result;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {server.BaseUrl() + "/status/204", WebRequestResult::Success, 204, ""},
        {server.BaseUrl() + "/status/399", WebRequestResult::Success, 399, "{\"title\":\"status\"}"},
        {server.BaseUrl() + "/status/400", WebRequestResult::ProtocolError, 400, "{\"title\":\"status\"}"},
        {server.BaseUrl() + "/status/502", WebRequestResult::ProtocolError, 502, "{\"title\":\"status\"}"},
        {server.BaseUrl() + "/drop", WebRequestResult::ConnectionError, 0, ""},
        {server.BaseUrl() + "/truncated", WebRequestResult::ConnectionError, 200, std::string(400, 'x')},
        {"http://127.0.0.1:1/refused", WebRequestResult::ConnectionError, 0, ""},
        {"file:///etc/passwd", WebRequestResult::ConnectionError, 0, ""},
    };
    for (const auto& c : cases) {
        auto request = std::make_shared<WebRequest>(c.url, "GET");
        request->AttachResponseBuffer();
        request->Send();
        ASSERT_TRUE(Finish(request)) << c.url;
        EXPECT_EQ(request->Result(), c.result) << c.url;
        EXPECT_EQ(request->ResponseCode(), c.status) << c.url;
        EXPECT_EQ(request->Text(), c.body) << c.url;
        // The error text is empty exactly on success, so a ProtocolError has one too.
        EXPECT_EQ(request->Error().empty(), c.result == WebRequestResult::Success) << c.url;
    }
}

TEST_F(WebRequests, DownloadProgressRisesOverSeveralFrames) {
    auto request = Request("/slow");
    request->Send();
    std::vector<float> seen;
    ASSERT_TRUE(RunUntil(runtime, [&] {
        // Samples only while the request is unfinished, so the final 1.0 does not enter the list
        // and is checked separately below.
        if (!request->IsDone()) seen.push_back(request->DownloadProgress());
        return request->IsDone();
    }));
    EXPECT_EQ(request->Data().size(), 40000u);
    // Byte 4000 opens the second chunk, whose letter is 'b'; a lost or repeated chunk would shift
    // it.
    EXPECT_EQ(request->Text().substr(4000, 3), "bbb");
    // The 300 ms of the transfer leave time for far more than five frames, since a frame waits at
    // most 10 ms for activity.
    ASSERT_GT(seen.size(), 5u);
    EXPECT_EQ(seen.front(), 0.0f);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(seen.back(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
}

// Separates the end of a transfer from its report: the exchange completes with no frame running,
// yet the request stays unfinished with progress 0 until the next frame publishes both.
TEST_F(WebRequests, TransfersMoveBetweenFramesAndReportAtAFramesStart) {
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    auto request = Request("/");
    request->Send();
    // No frame runs while the exchange happens.
    ASSERT_TRUE(StageTest::WaitUntil([&] { return pump.EndedCount() == 1; },
                                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(request->IsDone()) << "a verdict arrives only with a frame";
    EXPECT_EQ(request->DownloadProgress(), 0.0f);
    runtime.RunFrame(1.0f / 30);
    ASSERT_TRUE(request->IsDone()) << "the answer came between frames";
    // The frame has taken the ended transfer off the count that the wait above saw reach 1.
    EXPECT_EQ(pump.EndedCount(), 0u);
    EXPECT_EQ(request->Text(), "ok");
}

TEST_F(WebRequests, RoutineWaitsForTheRequest) {
    struct Host : Engine::Component {
        using Component::Component;
    };
    auto& host = runtime.CreateObject("Host").AddComponent<Host>();
    auto request = Request("/status/404");
    std::string seen;
    // The request and the output are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while the captures would die with the temporary lambda at the end of this
    // statement. The output is a reference, so the string must live until the routine has
    // finished.
    host.StartRoutine([](std::shared_ptr<WebRequest> r, std::string& out) -> Engine::Routine {
        r->Send();
        // Resumes on any ending, here a 404, so the routine has to look at the outcome itself.
        co_await r;
        out = std::to_string(r->ResponseCode()) + " " + r->Text();
    }(request, seen));
    // Waits for the routine's own output, not for IsDone, because the request can be done before
    // the routine has resumed.
    ASSERT_TRUE(RunUntil(runtime, [&] { return !seen.empty(); }));
    EXPECT_EQ(seen, "404 {\"title\":\"status\"}");
}

TEST_F(WebRequests, DisposingOrDroppingARequestInFlightLeavesNothingRunning) {
    auto request = Request("/slow");
    request->Send();
    // One frame gets the transfer going; at 300 ms or more it cannot have finished by the time it
    // is disposed.
    runtime.RunFrame(1.0f / 60);
    request->Dispose();
    // Dispose settles the request at once, with no further frame, and as a failure.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    {
        // This is the only owner in the test, so leaving the scope ends the request unless the
        // system keeps it alive by itself.
        auto dropped = Request("/slow");
        dropped->Send();
        runtime.RunFrame(1.0f / 60);
    }
    EXPECT_EQ(Engine::WebRequestSystem::Install(runtime).ActiveCount(), 0u);
}

// A line break in a value or a colon in a name would change how the header block is read, so both
// are refused when set. The refusals leave the request usable, as the Send after them shows. Once
// sent, it accepts neither another header nor a second Send.
TEST_F(WebRequests, RejectsHeaderInjectionAndLateChanges) {
    auto request = Request("/");
    EXPECT_THROW(request->SetRequestHeader("X-Evil", "a\r\nInjected: 1"), std::invalid_argument);
    EXPECT_THROW(request->SetRequestHeader("Bad:Name", "v"), std::invalid_argument);
    request->Send();
    EXPECT_THROW(request->SetRequestHeader("Late", "v"), std::logic_error);
    EXPECT_THROW(request->Send(), std::logic_error);
}

TEST(WebRequestTls, RefusesAPeerItCannotVerify) {
    VarneloDevServer::SelfSignedCertificate certificate;
    httplib::SSLServer server(certificate.CertificateFile().c_str(), certificate.KeyFile().c_str());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the handler increments it on a server thread.
    std::atomic<int> answered{0};
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        ++answered;
        res.set_content("secret", "text/plain");
    });
    VarneloDevServer::ServerThread serving(server);
    int port = serving.Port();

    Engine::Runtime runtime;
    auto request = std::make_shared<WebRequest>("https://127.0.0.1:" + std::to_string(port) + "/", "GET");
    request->AttachResponseBuffer();
    request->Send();
    bool done = RunUntil(runtime, [&] { return request->IsDone(); });
    // Stops the server before the assertion, so it is down even when the wait failed and the test
    // returns early.
    serving.Stop();
    ASSERT_TRUE(done);
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
    // Verification fails during the handshake, so the request never reached the handler and
    // nothing was disclosed to the unverified peer.
    EXPECT_EQ(answered.load(), 0);
    EXPECT_TRUE(request->Text().empty());
}

// A CA bundle (a file, or PEM text) replaces the system store: the stand-in's self-signed
// certificate, trusted through it, verifies, and one the bundle does not hold still fails.
TEST(WebRequestTls, VerifiesAgainstTheCaBundleSetForTheRuntime) {
    VarneloDevServer::SelfSignedCertificate certificate, other;
    httplib::SSLServer server(certificate.CertificateFile().c_str(), certificate.KeyFile().c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    VarneloDevServer::ServerThread serving(server);
    const std::string url = "https://127.0.0.1:" + std::to_string(serving.Port()) + "/";
    std::ifstream pemFile(certificate.CertificateFile());
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string pem((std::istreambuf_iterator<char>(pemFile)), std::istreambuf_iterator<char>());

    struct Case {
        const char* name;
        std::string file, pem;
        bool verified;
    };
    for (const Case& c : {Case{"file", certificate.CertificateFile().string(), "", true}, Case{"pem", "", pem, true},
                          Case{"another authority", other.CertificateFile().string(), "", false}}) {
        SCOPED_TRACE(c.name);
        // A new runtime per case, so the trust roots of one row cannot carry over to the next.
        Engine::Runtime runtime;
        // Set before Send, so that the bundle is in place when the connection is made.
        Engine::TrustRoots::Of(runtime).SetBundleFile(c.file);
        Engine::TrustRoots::Of(runtime).SetBundlePem(c.pem);
        auto request = std::make_shared<WebRequest>(url, "GET");
        request->AttachResponseBuffer();
        request->Send(runtime);
        ASSERT_TRUE(RunUntil(runtime, [&] { return request->IsDone(); }));
        if (c.verified) {
            EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
            EXPECT_EQ(request->Text(), "hello");
        } else {
            EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
            EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
        }
    }
    serving.Stop();
}
