#pragma once

#include <optional>
#include <string_view>

namespace Vrm {

// The VRM 0.x blend shape presets. Unknown stands for a group without a preset (a custom one).
enum class BlendShapePreset {
    Unknown,
    Neutral,
    A,
    I,
    U,
    E,
    O,
    Blink,
    Blink_L,
    Blink_R,
    Angry,
    Fun,
    Joy,
    Sorrow,
    LookUp,
    LookDown,
    LookLeft,
    LookRight,
};

// "Neutral", "Blink_L", ...; "Unknown" for Unknown and for values outside the enumeration.
std::string_view ToString(BlendShapePreset preset);

// Case-insensitive, so both the file's "blink_l" and "Blink_L" are accepted; nullopt otherwise.
std::optional<BlendShapePreset> BlendShapePresetFromName(std::string_view name);

} // namespace Vrm
