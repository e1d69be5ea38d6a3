#include "ApiClient/V1/Client/RequestFailure.h"

#include "ApiClient/V1/Result/ApiFailureExceptionExt.h"

namespace Tessaly::Varnelo::ApiClient::V1::RequestFailure {

std::exception_ptr FromResponse(const Engine::WebRequest& request) {
    return std::make_exception_ptr(ApiFailureExceptionExt::ToApiFailureException(
        request.Text(), static_cast<std::int32_t>(request.ResponseCode())));
}

} // namespace Tessaly::Varnelo::ApiClient::V1::RequestFailure
