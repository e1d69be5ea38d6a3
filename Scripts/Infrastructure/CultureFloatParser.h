#pragma once

#include "Scripts/Infrastructure/NumberFormat.h"

#include <optional>
#include <string_view>

namespace Engine {
class Runtime;
}

// Reads the number texts of host messages the way the device's culture writes them:
// optional white space around, an optional leading sign, integer digits with the culture's group
// separator between them, an optional decimal separator with fraction digits, an optional
// exponent. A text that is not a whole number of this form, or whose value is beyond single
// precision, gives nullopt.
class CultureFloatParser {
public:
    static std::optional<float> Parse(std::string_view text, const NumberFormat& format);
    // In the runtime's culture (NumberCulture).
    static std::optional<float> Parse(std::string_view text, Engine::Runtime& runtime);
};
