/*
 * Plays the authorization server: the authorize request yields a one-time code by redirect, the
 * token request trades that code or a refresh token for a session's tokens, and a DELETE ends the
 * session. What ties the steps together is kept in ServiceState: the code is issued with the
 * redirect URI and the PKCE challenge, and the token step compares both with what the client
 * sends.
 */
#include "Tools/varnelo-devserver/Responses.h"
#include "Tools/varnelo-devserver/RouteTable.h"
#include "Tools/varnelo-devserver/TokenText.h"

#include <algorithm>

namespace VarneloDevServer {

namespace {

// Shared by the different invalid_grant answers; the hint passed along with it tells them apart.
constexpr const char* InvalidGrant =
    "The provided authorization grant (e.g., authorization code, resource owner "
    "credentials) or refresh token is invalid, expired, revoked, does not match the "
    "redirection URI used in the authorization request, or was issued to another client.";

// The length and alphabet PKCE allows for a code_verifier. The parameter is unsigned char because
// isalnum is undefined for negative values.
bool IsVerifier(const std::string& v) {
    return v.size() >= 43 && v.size() <= 128 && std::all_of(v.begin(), v.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
           });
}

void Authorize(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    const auto& options = state.Options();
    std::string redirect = req.get_param_value("redirect_uri");
    std::string challenge = req.get_param_value("code_challenge");
    std::string stateValue = req.get_param_value("state");
    if (req.get_param_value("response_type") != "code")
        return AuthorizationError(
            res, 400, "unsupported_response_type",
            "The authorization server does not support obtaining an authorization code using this method.",
            "Check the `response_type` parameter");
    if (req.get_param_value("client_id") != options.clientId)
        return AuthorizationError(res, 401, "invalid_client", "Client authentication failed", "Unknown client_id");
    // Compared as a whole, so even an added slash is refused. The errors here are answered
    // directly and not by redirect, so nothing is sent to an unregistered URI.
    if (redirect != options.redirectUri)
        return AuthorizationError(res, 400, "invalid_request", "The redirect URI is not registered for this client.",
                                  "Check the `redirect_uri` parameter");
    // An S256 challenge is a 32-byte hash in base64url without padding, which is 43 characters:
    // 256 bits at 6 per character, rounded up.
    if (challenge.size() != 43 || stateValue.empty())
        return AuthorizationError(res, 400, "invalid_request",
                                  "The request is missing a required parameter, includes an invalid parameter value, "
                                  "includes a parameter more than once, or is otherwise malformed.",
                                  "Check the `code_challenge` and `state` parameters");
    // Signs the configured user in and approves at once.
    std::string code = state.IssueCode(options.signInUser, options.clientId, redirect, challenge);
    // A redirect URI that already has a query is extended with "&": "cb?x=1" becomes
    // "cb?x=1&code=...", and plain "cb" becomes "cb?code=...". The client's `state` goes back with
    // the code so that it can match the answer to its request.
    std::string location =
        redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + "code=" + code + "&state=" + stateValue;
    res.status = 302;
    res.set_header("Location", location);
}

Json TokenAnswer(const Session& session) {
    return Json{{"token_type", "Bearer"},
                {"expires_in", 3600},
                {"access_token", session.accessToken},
                {"refresh_token", session.refreshToken}};
}

void Token(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    const auto& options = state.Options();
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object())
        return AuthorizationError(res, 400, "invalid_request", "The request body is not a JSON object.", "");
    // Reads a missing key or a value that is not a string as "", so {"code": 5} leads to an
    // ordinary OAuth error and not to a JSON exception.
    auto text = [&](const char* key) {
        auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Checked before the grant type, so a wrong client gets 401 whatever grant it asks for.
    if (text("client_id") != options.clientId || text("client_secret") != options.clientSecret)
        return AuthorizationError(res, 401, "invalid_client", "Client authentication failed", "");
    std::string grant = text("grant_type");
    if (grant == "authorization_code") {
        // Has to come first, because the redirect URI, challenge and user needed below are stored
        // with the code.
        auto code = state.RedeemCode(text("code"));
        if (!code)
            return AuthorizationError(res, 400, "invalid_grant", InvalidGrant,
                                      "Authorization code is unknown or was used");
        if (code->redirectUri != text("redirect_uri"))
            return AuthorizationError(res, 400, "invalid_grant", InvalidGrant, "Redirect URI does not match");
        std::string verifier = text("code_verifier");
        // The client sent only the hash at the authorize step. Hashing the verifier now and
        // comparing shows that the same client is asking for the tokens.
        if (!IsVerifier(verifier) || S256(verifier) != code->challenge)
            return AuthorizationError(res, 400, "invalid_grant", InvalidGrant, "Failed to verify `code_verifier`.");
        return JsonAnswer(res, 200, TokenAnswer(state.StartSession(code->userId)));
    }
    if (grant == "refresh_token") {
        // No result means the refresh token cannot be used; the client gets invalid_grant and has
        // to sign in again.
        auto session = state.Refresh(text("refresh_token"));
        if (!session) return AuthorizationError(res, 400, "invalid_grant", InvalidGrant, "Token has been revoked");
        return JsonAnswer(res, 200, TokenAnswer(*session));
    }
    AuthorizationError(res, 400, "unsupported_grant_type",
                       "The authorization grant type is not supported by the authorization server.",
                       "Check that all required parameters have been provided");
}

void RevokeTokens(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    auto session = RequireSession(state, req, res);
    if (!session) return;
    // Ends the session the request itself was authorized with, so no token is read from the body.
    state.Revoke(session->accessToken);
    res.status = 204;
}

} // namespace

void AddOAuthRoutes(RouteTable& routes) {
    ServiceState& state = routes.State();
    routes.Add("GET", "/oauth/authorize",
               [&state](const httplib::Request& req, httplib::Response& res) { Authorize(state, req, res); });
    routes.Add("POST", "/oauth/token",
               [&state](const httplib::Request& req, httplib::Response& res) { Token(state, req, res); });
    routes.Add("DELETE", "/oauth/tokens",
               [&state](const httplib::Request& req, httplib::Response& res) { RevokeTokens(state, req, res); });
}

} // namespace VarneloDevServer
