#pragma once

#include <exception>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// A failure in words for a person: a service failure as "Title (status N): Detail", any other
// error as its message, without the C++ type names of the error's own description.
std::string FailureText(std::exception_ptr error);

} // namespace Tessaly::Varnelo::ApiClient::V1
