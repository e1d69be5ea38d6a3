#pragma once

#include <exception>

namespace Tessaly::Varnelo::ApiClient::V1 {

// An API client was asked for while no access token is held; nothing was sent.
class InvalidAccessTokenException : public std::exception {};

} // namespace Tessaly::Varnelo::ApiClient::V1
