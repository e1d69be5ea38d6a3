#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

// An argument of a call into the host: a Java string, int or boolean.
using HostValue = std::variant<std::string, std::int32_t, bool>;

// A missing class or method, or an exception thrown by the host.
class HostInteropError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's facility for calling into the host application: each Invoke makes a new
// instance of the host class with its no-argument constructor and calls the named method.
class HostInterop {
public:
    virtual ~HostInterop() = default;
    virtual void Invoke(std::string_view className, std::string_view method, std::span<const HostValue> args) = 0;
    // Whether the host can load the class (a real lookup where the platform has one).
    virtual bool HasClass(std::string_view className) = 0;
};

} // namespace Engine
