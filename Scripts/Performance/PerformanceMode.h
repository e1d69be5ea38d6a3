#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Performance {

// Host-protocol words; the middle one is spelled MIDIUM.
enum class PerformanceMode : std::int32_t { VERY_LOW = 0, MIDIUM = 1, ULTRA = 2 };

// A member name in exact case, or any decimal 32-bit integer (also outside 0..2).
std::optional<PerformanceMode> ParsePerformanceMode(std::string_view text);

} // namespace Performance
