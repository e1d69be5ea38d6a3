/*
 * Lets another process steer the server over HTTP: inject and clear faults, read the recorded
 * requests, and list or start sessions. The handlers are registered directly on the server and not
 * through the route table. They work on the same state and request list that the service routes
 * use, so a fault added or a session started here takes effect without a restart.
 */
#include "Tools/varnelo-devserver/Responses.h"
#include "Tools/varnelo-devserver/RouteTable.h"

#include <set>
#include <stdexcept>
#include <string>

namespace VarneloDevServer {

namespace {

// A request without "mode" arrives here as "" and means Respond. The exception for an unknown word
// is caught by the POST handler and becomes a 400 answer.
Fault::Kind KindOf(const std::string& mode) {
    if (mode == "truncate") return Fault::Kind::Truncate;
    if (mode == "slow") return Fault::Kind::Slow;
    if (mode == "drop") return Fault::Kind::Drop;
    if (mode == "respond" || mode.empty()) return Fault::Kind::Respond;
    throw std::invalid_argument("mode must be respond, truncate, slow or drop");
}

// A misspelt key would otherwise leave its default in place and inject another fault than meant.
void RefuseUnknownKeys(const Json& body) {
    // Has to match the keys the POST handler reads: a new fault field must be added here and to
    // the message below, or requests that use it are refused.
    static const std::set<std::string> known{"mode",        "method", "path",    "status", "body",
                                             "contentType", "chunks", "delayMs", "times"};
    for (const auto& [key, value] : body.items())
        if (!known.contains(key))
            throw std::invalid_argument("unknown fault key \"" + key +
                                        "\" (a fault has mode, method, path, status, body, contentType, chunks, "
                                        "delayMs and times)");
}

Json Recorded(const RecordedRequest& r) {
    Json headers = Json::array();
    // Pairs in an array and not an object, because an object would lose the order of the headers
    // and merge repeated names.
    for (const auto& [name, value] : r.headers) headers.push_back(Json::array({name, value}));
    return Json{{"requestLine", r.RequestLine()}, {"headers", headers}, {"body", r.body}};
}

} // namespace

// For the stand-in as a separate process: faults, the recorded requests and sessions over HTTP.
// Not recorded themselves.
void AddControlRoutes(RecordingServer& server, ServiceState& state) {
    server.Unrecorded("POST", "/_control/faults", [&state](const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, malformed JSON gives a discarded value. It is no object, so
        // it takes the same path to a 400 answer as a valid array or number would.
        Json body = Json::parse(req.body, nullptr, false);
        try {
            if (!body.is_object()) throw std::invalid_argument("a JSON object is expected");
            RefuseUnknownKeys(body);
            Fault fault;
            // value() uses the default only when the key is missing. A key of the wrong type, such
            // as "status": "abc", throws and ends in the 400 answer below.
            fault.kind = KindOf(body.value("mode", ""));
            fault.method = body.value("method", "");
            fault.path = body.value("path", "");
            fault.status = body.value("status", 500);
            fault.body = body.value("body", "");
            fault.contentType = body.value("contentType", fault.contentType);
            fault.chunks = body.value("chunks", fault.chunks);
            fault.delayMs = body.value("delayMs", fault.delayMs);
            fault.times = body.value("times", 1);
            // Comes after all fields have been read, so a request that fails halfway adds no
            // fault.
            state.AddFault(std::move(fault));
            res.status = 204;
        } catch (const std::exception& e) {
            ProblemDetails(res, 400, "Bad Request", e.what());
        }
    });
    server.Unrecorded("DELETE", "/_control/faults", [&state](const httplib::Request&, httplib::Response& res) {
        state.ClearFaults();
        res.status = 204;
    });
    server.Unrecorded("GET", "/_control/requests", [&server](const httplib::Request&, httplib::Response& res) {
        Json all = Json::array();
        // Requests() returns a copy, so requests arriving meanwhile do not disturb this loop.
        for (const auto& r : server.Requests()) all.push_back(Recorded(r));
        JsonAnswer(res, 200, all);
    });
    server.Unrecorded("GET", "/_control/sessions", [&state](const httplib::Request&, httplib::Response& res) {
        Json all = Json::array();
        for (const Session& s : state.Sessions())
            all.push_back(Json{{"userId", s.userId},
                               {"access_token", s.accessToken},
                               {"refresh_token", s.refreshToken},
                               {"revoked", s.revoked}});
        JsonAnswer(res, 200, all);
    });
    server.Unrecorded("POST", "/_control/sessions", [&state](const httplib::Request& req, httplib::Response& res) {
        Json body = Json::parse(req.body, nullptr, false);
        // An empty or malformed body is no error here: it starts a session for the configured
        // sign-in user, as does an object without "userId".
        int userId = body.is_object() ? body.value("userId", state.Options().signInUser) : state.Options().signInUser;
        if (!state.FindUser(userId)) return ProblemDetails(res, 404, "Not Found", "No such user");
        Session session = state.StartSession(userId);
        JsonAnswer(res, 200, Json{{"access_token", session.accessToken}, {"refresh_token", session.refreshToken}});
    });
}

} // namespace VarneloDevServer
