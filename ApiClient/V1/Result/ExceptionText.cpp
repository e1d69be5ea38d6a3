/*
 * Describes errors by type and message; the stored-error form rethrows to reach the object, then
 * hands it to the other overload.
 */
#include "ApiClient/V1/Result/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Tessaly::Varnelo::ApiClient::V1 {

namespace {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so free must release it; if it fails, the raw
    // name is used.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

// typeid on a reference to a polymorphic class gives the object's dynamic type, not
// std::exception.
std::string DescribeException(const std::exception& error) { return TypeName(typeid(error)) + ": " + error.what(); }

std::string DescribeException(std::exception_ptr error) {
    // rethrow_exception must not be given a null pointer.
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        return "an error of a non-standard type";
    }
}

} // namespace Tessaly::Varnelo::ApiClient::V1
