#pragma once

#include <exception>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// An error's own description: its type name and its message ("Engine::JsonError: ...").
std::string DescribeException(const std::exception& error);
// The same for a stored error; a non-standard one is described as such.
std::string DescribeException(std::exception_ptr error);

} // namespace Tessaly::Varnelo::ApiClient::V1
