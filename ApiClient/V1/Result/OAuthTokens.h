#pragma once

#include <chrono>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The tokens of one successful token request. The tokens are secrets: never log them.
class OAuthTokens {
public:
    using Instant = std::chrono::system_clock::time_point;

    OAuthTokens() = default;
    OAuthTokens(std::string tokenType, Instant expiresIn, std::string accessToken, std::string refreshToken)
        : tokenType_(std::move(tokenType)), expiresIn_(expiresIn), accessToken_(std::move(accessToken)),
          refreshToken_(std::move(refreshToken)) {}

    const std::string& TokenType() const { return tokenType_; }
    // The absolute expiry instant (UTC), not a duration.
    Instant ExpiresIn() const { return expiresIn_; }
    const std::string& AccessToken() const { return accessToken_; }
    const std::string& RefreshToken() const { return refreshToken_; }

private:
    std::string tokenType_;
    Instant expiresIn_{};
    std::string accessToken_;
    std::string refreshToken_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
