/*
 * Compares strings without regard to ASCII case, independent of the locale.
 */
#include "Vrm/Parse/TextUtil.h"

namespace Vrm {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes outside A to Z stay as they are, so accented UTF-8 letters match only in the same
        // case.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace Vrm
