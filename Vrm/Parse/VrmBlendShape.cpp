/*
 * Turns a blend shape preset into its display text through a single switch that keeps no state.
 */
#include "Vrm/Parse/VrmBlendShape.h"

namespace Vrm {

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them.
std::string_view BlendShapePresetName(BlendShapePreset preset) {
    switch (preset) {
    case BlendShapePreset::Custom: return "Custom";
    case BlendShapePreset::Neutral: return "Neutral";
    case BlendShapePreset::A: return "A";
    case BlendShapePreset::I: return "I";
    case BlendShapePreset::U: return "U";
    case BlendShapePreset::E: return "E";
    case BlendShapePreset::O: return "O";
    case BlendShapePreset::Blink: return "Blink";
    case BlendShapePreset::BlinkL: return "Blink_L";
    case BlendShapePreset::BlinkR: return "Blink_R";
    case BlendShapePreset::Joy: return "Joy";
    case BlendShapePreset::Angry: return "Angry";
    case BlendShapePreset::Sorrow: return "Sorrow";
    case BlendShapePreset::Fun: return "Fun";
    case BlendShapePreset::LookUp: return "LookUp";
    case BlendShapePreset::LookDown: return "LookDown";
    case BlendShapePreset::LookLeft: return "LookLeft";
    case BlendShapePreset::LookRight: return "LookRight";
    }
    // Unknown has no case and ends here, sharing its text with Custom, so the name alone cannot
    // tell the two apart.
    return "Custom";
}

} // namespace Vrm
