#pragma once

#include "Engine/Platform/HostInterop.h"

#include <set>
#include <string>
#include <vector>

namespace Host {

// A host stand-in for tests: records every call with its typed arguments, and can play a
// host that lacks a class or whose method throws.
class RecordingBridge : public Engine::HostInterop {
public:
    struct Call {
        std::string className;
        std::string method;
        std::vector<Engine::HostValue> args;
    };

    void Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) override;
    bool HasClass(std::string_view className) override;

    const std::vector<Call>& Calls() const { return calls_; }
    // Calls of that method only, in order.
    std::vector<Call> CallsOf(std::string_view method) const;
    void Clear() { calls_.clear(); }

    // From now on the method throws HostInteropError (after being recorded, as a host method
    // that was reached and then threw).
    void FailMethod(std::string method) { failing_.insert(std::move(method)); }
    // From now on the class is unknown: HasClass is false and calls on it throw unrecorded.
    void RemoveClass(std::string className) { missing_.insert(std::move(className)); }

private:
    std::vector<Call> calls_;
    std::set<std::string, std::less<>> failing_;
    std::set<std::string, std::less<>> missing_;
};

} // namespace Host
