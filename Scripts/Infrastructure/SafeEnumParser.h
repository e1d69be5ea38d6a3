#pragma once

#include "Scripts/Infrastructure/EnumMembers.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

// Parses host-protocol words into enumerations without ever producing an undefined member.
class SafeEnumParser {
public:
    // True, and `en` set, when `text` is a member name in exact case or a decimal integer
    // naming a defined member. Otherwise false and `en` untouched.
    template <ListedEnum E> static bool TryParse(std::string_view text, E& en) {
        for (const auto& member : EnumMembers<E>::list)
            if (member.name == text) {
                en = member.value;
                return true;
            }
        auto number = ParseDecimalInt32(text);
        if (!number) return false;
        const auto candidate = static_cast<E>(static_cast<std::underlying_type_t<E>>(*number));
        if (!IsDefinedEnumValue(candidate)) return false;
        en = candidate;
        return true;
    }

    // An optional sign and decimal digits only (no white space), within 32 bits.
    static std::optional<std::int32_t> ParseDecimalInt32(std::string_view text);
};
