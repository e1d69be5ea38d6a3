#include "ApiClient/V1/Result/OAuthTokensDto.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

OAuthTokens OAuthTokensDto::ConvertTo(OAuthTokens::Instant now) const {
    auto lifetime = std::chrono::duration<double>(static_cast<double>(expires_in));
    return OAuthTokens(token_type, now + std::chrono::duration_cast<OAuthTokens::Instant::duration>(lifetime),
                       access_token, refresh_token);
}

} // namespace Tessaly::Varnelo::ApiClient::V1
