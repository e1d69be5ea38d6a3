#pragma once

#include "Engine/Platform/HostInterop.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

// Passes every host call on unchanged, notes the frame hand-overs (onUpdateFrame), so the runner
// reads back exactly the frames the host was given, and notes which bridge methods were called,
// so script lines can wait for them.
class HandOverTap : public Engine::HostInterop {
public:
    struct HandOver {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t textureHandle = 0;
    };

    explicit HandOverTap(Engine::HostInterop& inner) : inner_(inner) {}

    void Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) override;
    bool HasClass(std::string_view className) override { return inner_.HasClass(className); }

    // The last hand-over since the previous call, if there was one.
    std::optional<HandOver> Take();

    // Whether the method was called since the last ForgetCalls.
    bool WasCalled(std::string_view method) const { return called_.find(method) != called_.end(); }
    void ForgetCalls() { called_.clear(); }

private:
    Engine::HostInterop& inner_;
    std::optional<HandOver> last_;
    std::set<std::string, std::less<>> called_;
};
