#pragma once

// Internal to the stand-in: the service's answer shapes.

#include "Tools/varnelo-devserver/ServiceState.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace VarneloDevServer {

// application/problem+json: {"title","status","detail"}
void ProblemDetails(httplib::Response& res, int status, const std::string& title, const std::string& detail);
// The authorization server's form: {"error","message","hint"}
void AuthorizationError(httplib::Response& res, int status, const std::string& error, const std::string& message,
                        const std::string& hint);
void JsonAnswer(httplib::Response& res, int status, const Json& body);
// The session of the request's "Authorization: Bearer <token>"; otherwise answers 401 and gives nullopt.
std::optional<Session> RequireSession(const ServiceState& state, const httplib::Request& req, httplib::Response& res);

} // namespace VarneloDevServer
