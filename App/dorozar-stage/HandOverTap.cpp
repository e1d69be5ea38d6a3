/*
 * Forwards each host call first and takes notes afterwards, so a call whose forwarding throws is
 * not noted. Only onUpdateFrame with three 32-bit integers counts as a hand-over, and a later one
 * replaces one not yet taken.
 */
#include "HandOverTap.h"

#include <variant>

void HandOverTap::Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) {
    inner_.Invoke(className, method, args);
    if (!WasCalled(method)) called_.emplace(method);
    if (method != "onUpdateFrame" || args.size() != 3) return;
    const auto* width = std::get_if<std::int32_t>(&args[0]);
    const auto* height = std::get_if<std::int32_t>(&args[1]);
    const auto* handle = std::get_if<std::int32_t>(&args[2]);
    if (width && height && handle) last_ = HandOver{*width, *height, *handle};
}

std::optional<HandOverTap::HandOver> HandOverTap::Take() {
    auto taken = last_;
    last_.reset();
    return taken;
}
