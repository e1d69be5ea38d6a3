#pragma once

#include "Engine/Platform/HostInterop.h"

#include <cstdint>
#include <optional>

// Passes every host call on unchanged and notes the frame hand-overs (onUpdateFrame), so the
// runner reads back exactly the frames the host was given.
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

private:
    Engine::HostInterop& inner_;
    std::optional<HandOver> last_;
};
