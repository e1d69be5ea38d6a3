/*
 * Turns an error body into an ApiFailureException in two steps: decode the JSON, reporting a
 * failure as a value instead of throwing, then take title and detail from whichever form was
 * filled.
 */
#include "ApiClient/V1/Result/ApiErrorDto.h"

#include "ApiClient/V1/Result/ExceptionText.h"
#include "ApiClient/V1/Result/JsonResultParser.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

ApiErrorDto::ApiErrorDto(std::string titleText, std::int32_t statusCode, std::string detailText, std::string errorText,
                         std::string messageText, std::string hintText)
    : title(std::move(titleText)), status(statusCode), detail(std::move(detailText)), error(std::move(errorText)),
      message(std::move(messageText)), hint(std::move(hintText)) {}

ApiErrorDto ApiErrorDto::FromJson(const std::string& json) noexcept {
    try {
        return JsonResultParser().Parse<ApiErrorDto>(json);
    } catch (const std::exception& e) {
        // Building the description may itself throw, which would end the program in a noexcept
        // function; the inner catch drops to the bare "unknown" below.
        try {
            return ApiErrorDto("unknown", 0, DescribeException(e), "", "", "");
        } catch (...) {}
    } catch (...) {}
    return ApiErrorDto("unknown", 0, "", "", "", "");
}

std::optional<ApiErrorDto> ApiErrorDto::TryFromJson(const std::string& json) noexcept {
    try {
        return JsonResultParser().Parse<ApiErrorDto>(json);
    } catch (...) {
        return std::nullopt;
    }
}

ApiFailureException ApiErrorDto::ToException(std::int32_t statusCode) const {
    // With an empty title, message "a" and hint "b" give the detail "a / b".
    if (title.empty()) return ApiFailureException(error, statusCode, message + " / " + hint);
    return ApiFailureException(title, statusCode, detail);
}

} // namespace Tessaly::Varnelo::ApiClient::V1
