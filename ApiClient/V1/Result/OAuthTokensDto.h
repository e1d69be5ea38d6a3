/*
 * Carries a token answer from JSON to OAuthTokens, turning the relative lifetime into an absolute
 * expiry on the way. The parameterless conversion reads the system clock once and hands that
 * instant to the overload, which does the arithmetic.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/OAuthTokens.h"
#include "Engine/Json/JsonMapper.h"

#include <cstdint>

namespace Tessaly::Varnelo::ApiClient::V1 {

struct OAuthTokensDto : IDtoConvertible<OAuthTokens> {
    std::string token_type;
    std::int64_t expires_in = 0; // seconds from now
    std::string access_token;
    std::string refresh_token;

    // Expiry = the current UTC time plus expires_in.
    OAuthTokens ConvertTo() const override { return ConvertTo(std::chrono::system_clock::now()); }
    // Takes the starting instant from the caller, so the result is repeatable: 12:00:00 with
    // expires_in 3600 expires at 13:00:00. Zero gives `now` itself, and a lifetime beyond the
    // clock's range throws DateTimeRangeError.
    OAuthTokens ConvertTo(OAuthTokens::Instant now) const;

    static constexpr auto JsonFields() {
        using D = OAuthTokensDto;
        return std::make_tuple(
            Engine::JsonField("token_type", &D::token_type), Engine::JsonField("expires_in", &D::expires_in),
            Engine::JsonField("access_token", &D::access_token), Engine::JsonField("refresh_token", &D::refresh_token));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1
