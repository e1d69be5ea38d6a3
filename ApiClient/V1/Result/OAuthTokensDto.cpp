#include "ApiClient/V1/Result/OAuthTokensDto.h"

#include "ApiClient/V1/Result/DateTime.h"

#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

OAuthTokens OAuthTokensDto::ConvertTo(OAuthTokens::Instant now) const {
    using Seconds = std::chrono::duration<double>;
    auto lifetime = Seconds(static_cast<double>(expires_in));
    // Compared in floating point, where the far ends of the clock cannot wrap; a second spare
    // absorbs the rounding of the conversion back.
    using Instant = OAuthTokens::Instant;
    const Seconds at = now.time_since_epoch();
    const Seconds latest = Seconds(Instant::max().time_since_epoch()) - at - Seconds(1);
    const Seconds earliest = Seconds(Instant::min().time_since_epoch()) - at + Seconds(1);
    if (!(lifetime < latest && lifetime > earliest))
        throw DateTimeRangeError("the token lifetime expires_in " + std::to_string(expires_in) +
                                 " s lies beyond the clock's range");
    return OAuthTokens(token_type, now + std::chrono::duration_cast<Instant::duration>(lifetime), access_token,
                       refresh_token);
}

} // namespace Tessaly::Varnelo::ApiClient::V1
