/*
 * Scans raw JSON bytes once, counting open brackets outside strings, and throws at the 65th nested
 * level.
 */
#include "Vrm/Parse/JsonDepth.h"

#include <string>

#include "Vrm/Parse/ImportError.h"

namespace Vrm {

void CheckJsonDepth(std::span<const std::uint8_t> json) {
    constexpr int MaxDepth = 64;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const std::uint8_t c : json) {
        if (inString) {
            // A backslash shields just the next byte: in "a\"[" the inner quote does not end the
            // string, so the bracket stays uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxDepth)
                throw ImportError("invalid JSON: nested deeper than " + std::to_string(MaxDepth) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace Vrm
