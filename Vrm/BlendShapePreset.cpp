/*
 * Converts presets to names and back by scanning one table, so both directions share the same
 * spelling.
 */
#include "Vrm/BlendShapePreset.h"

#include <array>
#include <utility>

namespace Vrm {

namespace {

using P = BlendShapePreset;
// The size is written out: a new enumerator needs its own row and a higher count, or ToString
// answers "Unknown" for it.
constexpr std::array<std::pair<P, std::string_view>, 18> names{{
    {P::Unknown, "Unknown"},
    {P::Neutral, "Neutral"},
    {P::A, "A"},
    {P::I, "I"},
    {P::U, "U"},
    {P::E, "E"},
    {P::O, "O"},
    {P::Blink, "Blink"},
    {P::Blink_L, "Blink_L"},
    {P::Blink_R, "Blink_R"},
    {P::Angry, "Angry"},
    {P::Fun, "Fun"},
    {P::Joy, "Joy"},
    {P::Sorrow, "Sorrow"},
    {P::LookUp, "LookUp"},
    {P::LookDown, "LookDown"},
    {P::LookLeft, "LookLeft"},
    {P::LookRight, "LookRight"},
}};

// Folds A to Z only, whatever the locale; other bytes must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

std::string_view ToString(BlendShapePreset preset) {
    for (const auto& [p, name] : names)
        if (p == preset) return name;
    return "Unknown";
}

std::optional<BlendShapePreset> BlendShapePresetFromName(std::string_view name) {
    // "Unknown" has a row as well, so that name gives the preset Unknown, not nullopt.
    for (const auto& [p, n] : names)
        if (EqualsIgnoringAsciiCase(n, name)) return p;
    return std::nullopt;
}

} // namespace Vrm
