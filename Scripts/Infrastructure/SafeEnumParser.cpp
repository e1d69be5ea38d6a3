#include "Scripts/Infrastructure/SafeEnumParser.h"

#include <charconv>

std::optional<std::int32_t> SafeEnumParser::ParseDecimalInt32(std::string_view text) {
    // from_chars takes '-' but not '+'; a lone or doubled sign is not a number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}
