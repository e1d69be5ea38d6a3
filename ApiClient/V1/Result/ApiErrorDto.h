#pragma once

#include "ApiClient/V1/Result/ApiFailureException.h"
#include "Engine/Json/JsonMapper.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The service's error body in either form: problem details (title, status, detail) or the
// authorization-error form (error, message, hint).
struct ApiErrorDto {
    std::string title;
    std::int32_t status = 0; // read, never used: the failure carries the response's status
    std::string detail;
    std::string error;
    std::string message;
    std::string hint;

    ApiErrorDto() = default;
    ApiErrorDto(std::string title, std::int32_t status, std::string detail, std::string error, std::string message,
                std::string hint);

    // Never throws: a body that does not decode gives the title "unknown" with the reason as detail.
    static ApiErrorDto FromJson(const std::string& json) noexcept;
    // Nothing when the body does not decode.
    static std::optional<ApiErrorDto> TryFromJson(const std::string& json) noexcept;

    // Problem details when a title is given, else the authorization-error form ("message / hint").
    ApiFailureException ToException(std::int32_t statusCode) const;

    static constexpr auto JsonFields() {
        using D = ApiErrorDto;
        return std::make_tuple(Engine::JsonField("title", &D::title), Engine::JsonField("status", &D::status),
                               Engine::JsonField("detail", &D::detail), Engine::JsonField("error", &D::error),
                               Engine::JsonField("message", &D::message), Engine::JsonField("hint", &D::hint));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1
