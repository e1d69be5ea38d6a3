#include "Host/StdioBridge.h"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace Host {

std::string StdioBridge::FormatLine(std::int64_t frame, std::string_view method,
                                    std::span<const Engine::HostValue> args) {
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["bridge"] = std::string(method);
    auto values = nlohmann::ordered_json::array();
    // The refresh token is the account's key: what reads these lines (a trace file, a terminal)
    // learns only that one was handed over.
    if (method == "onRequestStoreRefreshToken" && args.size() == 1 && std::holds_alternative<std::string>(args[0]))
        values.push_back("<refresh token, " + std::to_string(std::get<std::string>(args[0]).size()) + " characters>");
    else
        for (const auto& arg : args) std::visit([&](const auto& v) { values.push_back(v); }, arg);
    line["args"] = std::move(values);
    // Host text need not be valid UTF-8; a broken byte must not cost the whole line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void StdioBridge::Invoke(std::string_view, std::string_view method, std::span<const Engine::HostValue> args) {
    const std::string line = FormatLine(frame_ ? frame_() : 0, method, args) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0)
        throw Engine::HostInteropError("cannot write the bridge call " + std::string(method));
}

bool StdioBridge::HasClass(std::string_view) { return true; }

} // namespace Host
