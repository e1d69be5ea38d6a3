#pragma once

#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The body of a token request. It carries secrets (client secret, code, verifier, refresh
// token): it goes on the wire and nowhere else.
struct OAuthTokenRequestDto {
    std::string grant_type;
    std::string client_id;
    std::string client_secret;
    std::string redirect_uri;
    std::string code;
    std::string code_verifier;
    std::string refresh_token;

    OAuthTokenRequestDto(std::string grantType, std::string clientId, std::string clientSecret, std::string redirectUri,
                         std::string accessCode, std::string codeVerifier, std::string refreshToken);

    // A compact JSON object of the seven members in this order, all strings.
    std::string ToJson() const;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
