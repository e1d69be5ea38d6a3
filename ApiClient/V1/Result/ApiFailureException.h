#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// A failed exchange with the service: the error body's title and detail with the HTTP status of
// the response (0 when no answer arrived). The message is the title.
class ApiFailureException : public std::runtime_error {
public:
    ApiFailureException(std::string title, std::int32_t statusCode, std::string detail);

    const std::string& Title() const { return title_; }
    std::int32_t StatusCode() const { return statusCode_; }
    const std::string& Detail() const { return detail_; }

    // "<type>: <title>, Title: <title>, StatusCode: <status>, Detail: <detail>"
    std::string ToString() const;

private:
    std::string title_;
    std::int32_t statusCode_;
    std::string detail_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
