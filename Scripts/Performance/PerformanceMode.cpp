/*
 * Tries the exact mode names first, then a decimal number: "MIDIUM" and "1" both give MIDIUM, "7"
 * gives an unnamed value, and "midium" gives none.
 */
#include "Scripts/Performance/PerformanceMode.h"

#include "Scripts/Infrastructure/SafeEnumParser.h"

#include <charconv>

namespace Performance {

std::optional<PerformanceMode> ParsePerformanceMode(std::string_view text) {
    if (text == "VERY_LOW") return PerformanceMode::VERY_LOW;
    if (text == "MIDIUM") return PerformanceMode::MIDIUM;
    if (text == "ULTRA") return PerformanceMode::ULTRA;
    if (auto value = SafeEnumParser::ParseDecimalInt32(text)) return static_cast<PerformanceMode>(*value);
    return std::nullopt;
}

} // namespace Performance
