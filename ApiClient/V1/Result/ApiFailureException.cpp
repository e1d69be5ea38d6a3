/*
 * Stores the three parts of a failure and joins them into one line of text.
 */
#include "ApiClient/V1/Result/ApiFailureException.h"

#include "ApiClient/V1/Result/ExceptionText.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

// The base class is initialised first, so it copies title before the move into title_ empties the
// parameter.
ApiFailureException::ApiFailureException(std::string title, std::int32_t statusCode, std::string detail)
    : std::runtime_error(title), title_(std::move(title)), statusCode_(statusCode), detail_(std::move(detail)) {}

std::string ApiFailureException::ToString() const {
    return DescribeException(*this) + ", Title: " + title_ + ", StatusCode: " + std::to_string(statusCode_) +
           ", Detail: " + detail_;
}

} // namespace Tessaly::Varnelo::ApiClient::V1
