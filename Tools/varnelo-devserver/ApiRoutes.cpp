/*
 * Answers the REST endpoints for users, profiles, items and item files out of one shared
 * ServiceState. The registration functions hand the table lambdas that hold this state by
 * reference, so it has to outlive the routes. Handlers that act for a signed-in user look up the
 * session first and return at once without one; uploads then have their form checked before the
 * state is touched. Changes to an existing item come back as a ServiceState::Change, which is
 * turned into an HTTP status in one place.
 */
#include "Tools/varnelo-devserver/Responses.h"
#include "Tools/varnelo-devserver/RouteTable.h"

#include <charconv>
#include <sstream>

namespace VarneloDevServer {

namespace {

using Request = httplib::Request;
using Response = httplib::Response;

// Lists the fields one by one, so a field added to User stays out of the /user and /profiles
// answers until it is named here.
Json ProfileWire(const User& user) {
    return Json{{"userId", user.id},
                {"name", user.name},
                {"profileText", user.profileText},
                {"icon", user.icon},
                {"isBanned", user.banned}};
}

// Drops empty pieces, so "a,,b," gives a and b, and a missing parameter gives no ids. Spaces are
// kept: "a, b" gives "a" and " b".
std::vector<std::string> SplitIds(const std::string& list) {
    std::vector<std::string> ids;
    std::stringstream in(list);
    for (std::string id; std::getline(in, id, ',');)
        if (!id.empty()) ids.push_back(id);
    return ids;
}

// A view and not a copy: `text` must stay alive and unchanged while the span is in use.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The uploaded file section, or an answer saying what is wrong with the form.
const httplib::MultipartFormData* FilePart(const Request& req, Response& res) {
    if (!req.is_multipart_form_data() || !req.has_file("file")) {
        ProblemDetails(res, 400, "Bad Request", "The form has no \"file\" part");
        return nullptr;
    }
    const auto& files = req.files;
    // The has_file check above makes this dereference valid. The reference points into req.files,
    // so the returned pointer is good only as long as the request.
    const auto& file = files.find("file")->second;
    if (file.content.empty()) {
        ProblemDetails(res, 400, "Bad Request", "The uploaded file is empty");
        return nullptr;
    }
    return &file;
}

void AnswerChange(ServiceState::Change change, Response& res, const std::string& itemId, int okStatus) {
    switch (change) {
    case ServiceState::Change::Done:
        res.status = okStatus;
        // A 204 answer must not carry a body, so a deletion gets the bare status, while an update
        // with 200 also names the item.
        if (okStatus != 204) JsonAnswer(res, okStatus, Json{{"itemId", itemId}});
        return;
    case ServiceState::Change::NotFound: return ProblemDetails(res, 404, "Not Found", "No item " + itemId);
    case ServiceState::Change::Forbidden:
        return ProblemDetails(res, 403, "Forbidden", "The item " + itemId + " belongs to another user");
    }
}

void AddUserRoutes(RouteTable& routes, ServiceState& state) {
    routes.Add("GET", "/user", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (!session) return;
        // The session supplies only the id; the user is looked up again on every request and may
        // be gone although the session is still there.
        auto user = state.FindUser(session->userId);
        if (!user) return ProblemDetails(res, 404, "Not Found", "The user no longer exists");
        JsonAnswer(res, 200, ProfileWire(*user));
    });
    routes.Add("GET", "/user/items", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (!session) return;
        JsonAnswer(res, 200, Json{{"data", state.ItemsOf(session->userId)}});
    });
    routes.Add("GET", "/profiles", [&state](const Request& req, Response& res) {
        Json data = Json::array();
        for (const auto& id : SplitIds(req.get_param_value("user_id_list"))) {
            int number = 0;
            auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
            // Only a piece that is an int from end to end counts. from_chars stops at the first
            // foreign character, so for "12x" `end` points at the x and the piece is skipped, as
            // are " 12" and a number too large for int. The other ids are still answered.
            if (error != std::errc() || end != id.data() + id.size()) continue;
            if (auto user = state.FindUser(number)) data.push_back(ProfileWire(*user));
        }
        JsonAnswer(res, 200, Json{{"data", data}});
    });
    routes.Add("GET", "/items", [&state](const Request& req, Response& res) {
        Json data = Json::array();
        // Unknown ids are left out without an error and a repeated id is answered twice, so a
        // client has to match the entries by id and not by position.
        for (const auto& id : SplitIds(req.get_param_value("item_id_list")))
            if (auto item = state.FindItem(id)) data.push_back(*item);
        JsonAnswer(res, 200, Json{{"data", data}});
    });
}

void AddPostItemRoutes(RouteTable& routes, ServiceState& state) {
    routes.Add("GET", "/files/user/post-items", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (session) JsonAnswer(res, 200, state.Capacity(session->userId));
    });
    routes.Add("POST", "/files/user/post-items", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (!session) return;
        const auto* file = FilePart(req, res);
        if (!file) return;
        // Without an itemType part `kind` is "", which the check below refuses like any unknown
        // kind.
        std::string kind = req.has_file("itemType") ? req.get_file_value("itemType").content : "";
        if (kind != "character" && kind != "environment" && kind != "prop")
            return ProblemDetails(res, 400, "Bad Request", "itemType must be character, environment or prop");
        auto id = state.PostItem(session->userId, kind, file->filename, Bytes(file->content));
        if (!id) return ProblemDetails(res, 403, "Forbidden", "The item box is full");
        JsonAnswer(res, 201, Json{{"itemId", *id}});
    });
    routes.Add("POST", R"(/files/user/post-items/([^/]+)/icon)", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (!session) return;
        const auto* file = FilePart(req, res);
        if (!file) return;
        // The one path segment captured by the pattern. As [^/]+ cannot cross a slash, this route
        // and the one without /icon never match the same path, whichever is added first.
        std::string id = req.matches[1];
        AnswerChange(state.UpdateItemIcon(session->userId, id, Bytes(file->content)), res, id, 200);
    });
    routes.Add("POST", R"(/files/user/post-items/([^/]+))", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (!session) return;
        const auto* file = FilePart(req, res);
        if (!file) return;
        std::string id = req.matches[1];
        AnswerChange(state.UpdateItemFile(session->userId, id, Bytes(file->content)), res, id, 200);
    });
    routes.Add("DELETE", R"(/files/user/post-items/([^/]+))", [&state](const Request& req, Response& res) {
        auto session = RequireSession(state, req, res);
        if (!session) return;
        std::string id = req.matches[1];
        AnswerChange(state.DeleteItem(session->userId, id), res, id, 204);
    });
}

void AddFileRoute(RouteTable& routes, ServiceState& state) {
    // Takes exactly one segment after /files/, so /files/user/post-items does not land here.
    routes.Add("GET", R"(/files/([^/]+))", [&state](const Request& req, Response& res) {
        if (req.get_param_value("client_id") != state.Options().clientId)
            return ProblemDetails(res, 400, "Bad Request", "Unknown client_id");
        auto file = state.File(req.matches[1]);
        if (!file) return ProblemDetails(res, 404, "Not Found", "No file " + std::string(req.matches[1]));
        res.status = 200;
        // The provider runs after this handler has returned, while the answer is being written, so
        // it captures `file` by value; a reference would dangle. Each call sends at most 1 MiB and
        // httplib calls again with the advanced offset: a file of 2.5 MiB goes out in three calls
        // of at least 1, 1 and 0.5 MiB if every write is complete.
        res.set_content_provider(file->size(), "application/octet-stream",
                                 [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(reinterpret_cast<const char*>(file->data()) + offset,
                                                       std::min<size_t>(length, 1 << 20));
                                 });
    });
}

} // namespace

void AddApiRoutes(RouteTable& routes) {
    ServiceState& state = routes.State();
    AddUserRoutes(routes, state);
    AddPostItemRoutes(routes, state);
    AddFileRoute(routes, state);
}

} // namespace VarneloDevServer
