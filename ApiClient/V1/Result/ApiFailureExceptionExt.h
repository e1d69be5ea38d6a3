#pragma once

#include "ApiClient/V1/Result/ApiErrorDto.h"

namespace Tessaly::Varnelo::ApiClient::V1::ApiFailureExceptionExt {

// The failure of an exchange from its error body and HTTP status.
inline ApiFailureException ToApiFailureException(const std::string& json, std::int32_t statusCode) {
    return ApiErrorDto::FromJson(json).ToException(statusCode);
}

} // namespace Tessaly::Varnelo::ApiClient::V1::ApiFailureExceptionExt
