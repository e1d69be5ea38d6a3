#pragma once

#include "Engine/Net/WebRequest.h"

#include <exception>

namespace Tessaly::Varnelo::ApiClient::V1::RequestFailure {

// The transport ended in a connection failure or an HTTP error status.
inline bool HasFailed(const Engine::WebRequest& request) {
    return request.IsConnectionError() || request.IsProtocolError();
}

// The ApiFailureException of a failed exchange, from its error body and status code; a failed
// connection without a readable body carries the transport's reason as its detail.
std::exception_ptr FromResponse(const Engine::WebRequest& request);

} // namespace Tessaly::Varnelo::ApiClient::V1::RequestFailure
