/*
 * Holds the seven strings of a token request and writes them out as its JSON body. The constructor
 * moves its arguments into the members, and ToJson reads them without changing them.
 */
#include "ApiClient/V1/Client/OAuthTokenRequest.h"

#include <nlohmann/json.hpp>

namespace Tessaly::Varnelo::ApiClient::V1 {

OAuthTokenRequestDto::OAuthTokenRequestDto(std::string grantType, std::string clientId, std::string clientSecret,
                                           std::string redirectUri, std::string accessCode, std::string codeVerifier,
                                           std::string refreshToken)
    : grant_type(std::move(grantType)), client_id(std::move(clientId)), client_secret(std::move(clientSecret)),
      redirect_uri(std::move(redirectUri)), code(std::move(accessCode)), code_verifier(std::move(codeVerifier)),
      refresh_token(std::move(refreshToken)) {}

std::string OAuthTokenRequestDto::ToJson() const {
    // ordered_json keeps the members in the order written here; nlohmann's plain json type would
    // sort the keys and put client_id first. An empty member is still written, as in
    // "refresh_token":"".
    nlohmann::ordered_json body{
        {"grant_type", grant_type},      {"client_id", client_id}, {"client_secret", client_secret},
        {"redirect_uri", redirect_uri},  {"code", code},           {"code_verifier", code_verifier},
        {"refresh_token", refresh_token}};
    // Invalid UTF-8 is replaced rather than thrown: the body is sent either way.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Tessaly::Varnelo::ApiClient::V1
