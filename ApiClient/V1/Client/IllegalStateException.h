#pragma once

#include <exception>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Misuse of a result handle: its result was read before it completed.
class IllegalStateException : public std::exception {};

} // namespace Tessaly::Varnelo::ApiClient::V1
