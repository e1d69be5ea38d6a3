#pragma once

#include <cstdint>
#include <span>

namespace Vrm {

// The glTF library reads extras and extensions recursively, so deeply nested JSON would
// exhaust the stack. Throws ImportError when arrays and objects nest deeper than any VRM file
// needs; checked on the raw text before parsing.
void CheckJsonDepth(std::span<const std::uint8_t> json);

} // namespace Vrm
