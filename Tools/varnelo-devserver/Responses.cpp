/*
 * Fills in httplib responses in the service's JSON shapes and checks the bearer token of a
 * request. Each shape sets the status and then a body with its own content type. RequireSession
 * ties them to ServiceState: it returns a live session, or writes a 401 and returns nullopt, in
 * which case the caller should leave the response as it is.
 */
#include "Tools/varnelo-devserver/Responses.h"

namespace VarneloDevServer {

void ProblemDetails(httplib::Response& res, int status, const std::string& title, const std::string& detail) {
    res.status = status;
    res.set_content(Json{{"title", title}, {"status", status}, {"detail", detail}}.dump(), "application/problem+json");
}

void AuthorizationError(httplib::Response& res, int status, const std::string& error, const std::string& message,
                        const std::string& hint) {
    res.status = status;
    res.set_content(Json{{"error", error}, {"message", message}, {"hint", hint}}.dump(), "application/json");
}

void JsonAnswer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/vnd.varnelo.v1+json");
}

std::optional<Session> RequireSession(const ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    const std::string prefix = "Bearer ";
    std::string value = req.get_header_value("Authorization");
    // A missing header reads as an empty string and fails here too. The match is exact and only at
    // position 0: "Bearer abc" passes and leaves "abc".
    if (value.rfind(prefix, 0) != 0) {
        AuthorizationError(res, 401, "access_denied", "The resource owner or authorization server denied the request.",
                           "Missing \"Authorization\" header");
        return std::nullopt;
    }
    auto session = state.SessionOf(value.substr(prefix.size()));
    if (!session)
        AuthorizationError(res, 401, "access_denied", "The resource owner or authorization server denied the request.",
                           "The access token is invalid, expired or revoked");
    return session;
}

} // namespace VarneloDevServer
