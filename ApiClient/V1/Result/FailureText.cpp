#include "ApiClient/V1/Result/FailureText.h"

#include "ApiClient/V1/Result/ApiFailureException.h"

#include <regex>

namespace Tessaly::Varnelo::ApiClient::V1 {

namespace {

// An unreadable error body's detail starts with the decoding error's own description
// ("Engine::JsonError: ..."); a person needs only its message.
std::string WithoutTypeName(const std::string& detail) {
    static const std::regex typeName(R"(^[A-Za-z_]\w*(::[A-Za-z_]\w*)+: )");
    return std::regex_replace(detail, typeName, "", std::regex_constants::format_first_only);
}

} // namespace

std::string FailureText(std::exception_ptr error) {
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailureException& failure) {
        std::string text = failure.Title() + " (status " + std::to_string(failure.StatusCode()) + ")";
        return failure.Detail().empty() ? text : text + ": " + WithoutTypeName(failure.Detail());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an error of a non-standard type";
    }
}

} // namespace Tessaly::Varnelo::ApiClient::V1
