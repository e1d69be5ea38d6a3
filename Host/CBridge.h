#pragma once

#include "Engine/Platform/HostInterop.h"
#include "Host/StageApi.h"

namespace Host {

// The host bridge of a C host: each of the sixteen calls goes to the host's function pointer
// with typed arguments, or nowhere when the host left it NULL. It stands in for a host that
// has every class, as a C host has no classes to look up.
class CBridge : public Engine::HostInterop {
public:
    // NULL calls: none wanted.
    void Set(const stage_bridge* calls, void* user);

    void Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) override;
    bool HasClass(std::string_view className) override;

private:
    stage_bridge calls_{};
    void* user_ = nullptr;
};

} // namespace Host
