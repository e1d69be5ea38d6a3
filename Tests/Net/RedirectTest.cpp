/*
 * Sends requests through redirects between three loopback servers, two http and one https, and
 * compares what arrived at the far end with what may be carried there. Handlers on the server
 * threads append to one shared list under a mutex, while the test thread runs frames until the
 * request is done and then copies that list. The servers share a host and differ by port, so each
 * is an origin of its own. They live for a whole test, so the list has to be cleared between
 * cases.
 */
#include "Pump.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequest.h"
#include "Tools/varnelo-devserver/RecordingServer.h"
#include "Tools/varnelo-devserver/SelfSignedCertificate.h"
#include "Tools/varnelo-devserver/ServerThread.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>

using Engine::WebRequest;
using Engine::WebRequestResult;
using VarneloDevServer::RecordingServer;

namespace {

// What one request looked like when it reached a target.
struct Seen {
    // AddRoutes fills these by position, so their order must match the braces there. A header that
    // was not sent is kept as an empty string.
    std::string server, method, path, authorization, contentType, body;
};

// A loopback origin whose "/redirect?status=S&to=URL" answers with that redirect, "/loop" with a
// redirect to itself, and other paths with "reached"; every request is kept.
void AddRoutes(httplib::Server& server, const std::string& name, std::vector<Seen>& seen, std::mutex& mutex) {
    // The server keeps the handler, so the name is captured by value: the argument is a temporary
    // string that is gone once AddRoutes returns. The list and the mutex are captured by reference
    // and must outlive the serving threads.
    auto handler = [&seen, &mutex, name](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            seen.push_back({name, req.method, req.path, req.get_header_value("Authorization"),
                            req.get_header_value("Content-Type"), req.body});
        }
        if (req.path == "/loop") {
            // Differs from the 302 that leads here, so the loop test can tell that the status
            // reported at the end belongs to the last reply.
            res.status = 307;
            res.set_header("Location", "/loop");
        } else if (req.path == "/redirect") {
            // httplib has already percent-decoded the parameters, so Location receives the URL as
            // the test wrote it.
            res.status = std::stoi(req.get_param_value("status"));
            res.set_header("Location", req.get_param_value("to"));
            // A redirect with text of its own shows whether that text leaks into the final
            // response, which must read just "reached".
            res.set_content("<a>moved</a>", "text/html");
        } else {
            res.set_content("reached", "text/plain");
        }
    };
    // Both verbs are needed even for a POST case, since a 302 or 303 turns it into a GET at the
    // target.
    server.Get(".*", handler);
    server.Post(".*", handler);
}

std::string Encoded(const std::string& url) {
    std::string out;
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-') out += static_cast<char>(c);
        else {
            // Room for the percent sign, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

class Redirects : public ::testing::Test {
protected:
    // Members are initialized in the order of their declaration, so the certificate exists before
    // the TLS server asks for its paths. The routes are in place before a thread starts serving
    // them.
    Redirects() : secure(certificate.CertificateFile().c_str(), certificate.KeyFile().c_str()) {
        AddRoutes(origin, "origin", seen, mutex);
        AddRoutes(other, "other", seen, mutex);
        AddRoutes(secure, "secure", seen, mutex);
        originThread.emplace(origin);
        otherThread.emplace(other);
        secureThread.emplace(secure);
    }

    // The port comes from the serving thread, so these three work only after the constructor has
    // started it.
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(originThread->Port()); }
    std::string Other() const { return "http://127.0.0.1:" + std::to_string(otherThread->Port()); }
    std::string Secure() const { return "https://127.0.0.1:" + std::to_string(secureThread->Port()); }
    static std::string Redirect(const std::string& from, int status, const std::string& to) {
        return from + "/redirect?status=" + std::to_string(status) + "&to=" + Encoded(to);
    }

    // Returns a copy, so a caller can walk it without holding the lock against the server threads.
    std::vector<Seen> Reached() {
        std::lock_guard lock(mutex);
        return seen;
    }

    VarneloDevServer::SelfSignedCertificate certificate;
    httplib::Server origin, other;
    httplib::SSLServer secure;
    std::mutex mutex;
    std::vector<Seen> seen;
    // Declared after the servers, the mutex and the list, and therefore destroyed before what the
    // handlers refer to.
    std::optional<VarneloDevServer::ServerThread> originThread, otherThread, secureThread;
    Engine::Runtime runtime;
};

} // namespace

TEST_F(Redirects, FollowedOnlyWhereNeitherBodyNorAuthorizationLeavesTheirOrigin) {
    struct Case {
        const char* name;
        std::string method;
        std::string url;
        bool follow;
        WebRequestResult result;
        long status;
        // What reached the targets after the redirect, one "server method path authorization|body"
        // per request.
        std::vector<std::string> reached;
    };
    // Used alone, this is a relative Location that resolves against the server that sent it; one
    // 308 case and the 303 case rely on that.
    const std::string target = "/target";
    const Case cases[] = {
        {"307 within the origin keeps method, body and authorization",
         "POST",
         Redirect(Origin(), 307, Origin() + target),
         true,
         WebRequestResult::Success,
         200,
         {"origin POST /target Bearer t|secret-body"}},
        {"308 within the origin likewise",
         "POST",
         Redirect(Origin(), 308, target),
         true,
         WebRequestResult::Success,
         200,
         {"origin POST /target Bearer t|secret-body"}},
        {"307 to another https origin would carry the body: refused",
         "POST",
         Redirect(Origin(), 307, Secure() + target),
         true,
         WebRequestResult::ConnectionError,
         307,
         {}},
        {"308 to another http origin: refused",
         "POST",
         Redirect(Origin(), 308, Other() + target),
         true,
         WebRequestResult::ConnectionError,
         308,
         {}},
        {"302 of a POST to another https origin: a GET without body or authorization",
         "POST",
         Redirect(Origin(), 302, Secure() + target),
         true,
         WebRequestResult::Success,
         200,
         {"secure GET /target |"}},
        {"302 of a GET to another https origin: no authorization",
         "GET",
         Redirect(Origin(), 302, Secure() + target),
         true,
         WebRequestResult::Success,
         200,
         {"secure GET /target |"}},
        {"303 within the origin: a GET, body dropped, authorization kept",
         "POST",
         Redirect(Origin(), 303, target),
         true,
         WebRequestResult::Success,
         200,
         {"origin GET /target Bearer t|"}},
        {"https to http of another origin: refused",
         "GET",
         Redirect(Secure(), 302, Other() + target),
         true,
         WebRequestResult::ConnectionError,
         302,
         {}},
        {"https to http on the same host and port is another origin: refused",
         "GET",
         Redirect(Secure(), 301, "http://127.0.0.1:" + std::to_string(secureThread->Port()) + target),
         true,
         WebRequestResult::ConnectionError,
         301,
         {}},
        {"GET to another http origin: refused",
         "GET",
         Redirect(Origin(), 302, Other() + target),
         true,
         WebRequestResult::ConnectionError,
         302,
         {}},
        {"not an http(s) target: refused",
         "GET",
         Redirect(Origin(), 302, "file:///etc/passwd"),
         true,
         WebRequestResult::ConnectionError,
         302,
         {}},
        {"a request that follows no redirect fails with the status",
         "POST",
         Redirect(Origin(), 307, Origin() + target),
         false,
         WebRequestResult::ConnectionError,
         307,
         {}},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        auto request = std::make_shared<WebRequest>(c.url, c.method);
        request->SetRequestHeader("Content-Type", "application/problem+json");
        request->SetRequestHeader("Authorization", "Bearer t");
        if (c.method == "POST") request->SetRawBody({'s', 'e', 'c', 'r', 'e', 't', '-', 'b', 'o', 'd', 'y'});
        request->SetFollowRedirects(c.follow);
        // The https server's certificate is self-signed, so without this a followed redirect would
        // fail on TLS instead of reaching the target.
        request->SetCaFile(certificate.CertificateFile().string());
        request->AttachResponseBuffer();
        request->Send();
        ASSERT_TRUE(NetTests::RunUntil(runtime, [&] { return request->IsDone(); })) << c.name;
        EXPECT_EQ(request->Result(), c.result) << c.name << ": " << request->Error();
        // A refused redirect reports its own status, such as 307, not 0 and not the status of a
        // target.
        EXPECT_EQ(request->ResponseCode(), c.status) << c.name;
        if (c.result == WebRequestResult::Success) {
            EXPECT_EQ(request->Text(), "reached") << c.name;
        } else {
            // The wording tells a refusal from a failed connection or a failed handshake, which
            // also end as ConnectionError.
            EXPECT_NE(request->Error().find("redirect"), std::string::npos) << c.name << ": " << request->Error();
        }
        std::vector<std::string> reached;
        for (const auto& r : Reached()) {
            // The first hop reaches a server in every case and is not the subject. The path
            // excludes the query, so the plain comparison matches.
            if (r.path == "/redirect") continue;
            // With no authorization and no body the line ends in " |", as in "secure GET /target
            // |".
            reached.push_back(r.server + " " + r.method + " " + r.path + " " + r.authorization + "|" + r.body);
            // A POST that arrives without its body has become a GET, and a Content-Type left
            // behind would describe nothing.
            if (c.method == "POST" && r.body.empty()) {
                EXPECT_EQ(r.contentType, "") << c.name << ": the body's Content-Type went without it";
            }
        }
        // For a refused redirect the expected list is empty, which proves that the target was not
        // contacted at all.
        EXPECT_EQ(reached, c.reached) << c.name;
    }
}

TEST_F(Redirects, ALoopEndsAfterTenHops) {
    const std::string loop = Redirect(Origin(), 302, "/loop");
    auto request = std::make_shared<WebRequest>(loop, "GET");
    request->AttachResponseBuffer();
    request->Send();
    ASSERT_TRUE(NetTests::RunUntil(runtime, [&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->ResponseCode(), 307);
    EXPECT_NE(request->Error().find("more than 10 redirects"), std::string::npos) << request->Error();
    // One request to "/redirect" and ten to "/loop"; the redirect in the eleventh reply is the one
    // not followed.
    EXPECT_EQ(Reached().size(), 11u);
}
