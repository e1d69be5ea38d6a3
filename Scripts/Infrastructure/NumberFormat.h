#pragma once

#include <optional>
#include <string>

// The separators of a culture's numbers. Separators are UTF-8 text because some cultures
// group with a (narrow) no-break space.
struct NumberFormat {
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";

    // The culture-neutral format: point and comma.
    static NumberFormat Invariant() { return {}; }
    // The separators of a named system locale ("" = the process environment's), nullopt when
    // the system does not know it. A locale without grouping (C, POSIX) gets the comma, or the point
    // where the comma is its decimal separator.
    static std::optional<NumberFormat> FromLocale(const std::string& localeName);
};
