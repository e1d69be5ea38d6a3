#pragma once

#include "Engine/Platform/HostInterop.h"

#include <cstdint>
#include <cstdio>
#include <functional>

namespace Host {

// The runner's host: every call becomes one JSON line,
// {"frame":3,"bridge":"onVrmLoadedFromPath","args":["x.vrm"]}, flushed at once so a reader
// sees it while the stage runs. It stands in for a host that has every class.
class StdioBridge : public Engine::HostInterop {
public:
    using FrameSource = std::function<std::int64_t()>;

    StdioBridge(std::FILE* out, FrameSource frame) : out_(out), frame_(std::move(frame)) {}

    void Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) override;
    bool HasClass(std::string_view className) override;

    // The line a call is written as (without the newline).
    static std::string FormatLine(std::int64_t frame, std::string_view method, std::span<const Engine::HostValue> args);

private:
    std::FILE* out_;
    FrameSource frame_;
};

} // namespace Host
