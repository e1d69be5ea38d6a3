#include "ApiClient/V1/Client/RequestFailure.h"

#include "ApiClient/V1/Result/ApiFailureExceptionExt.h"

namespace Tessaly::Varnelo::ApiClient::V1::RequestFailure {

std::exception_ptr FromResponse(const Engine::WebRequest& request) {
    const std::string body = request.Text();
    const auto status = static_cast<std::int32_t>(request.ResponseCode());
    // Without a readable error body, why the exchange failed is the transport's to say.
    if (request.IsConnectionError() && !ApiErrorDto::TryFromJson(body))
        return std::make_exception_ptr(ApiFailureException("unknown", status, request.Error()));
    return std::make_exception_ptr(ApiFailureExceptionExt::ToApiFailureException(body, status));
}

} // namespace Tessaly::Varnelo::ApiClient::V1::RequestFailure
