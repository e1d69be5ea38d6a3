/*
 * Turns the blend shape proxy's current weights into one JSON object when AvatarTrace::FrameLine
 * asks for it; without a proxy the value is null.
 */
#include "BlendShapesTrace.h"

#include "JsonNumbers.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Vrm/IBlendShapeProxy.h"

#include <array>

namespace {

using Vrm::BlendShapePreset;
// ordered_json keeps insertion order, so this order is also the order of the keys in the line;
// changing it changes the output.
constexpr std::array<BlendShapePreset, 13> presets{
    BlendShapePreset::Neutral, BlendShapePreset::A,   BlendShapePreset::I,     BlendShapePreset::U,
    BlendShapePreset::E,       BlendShapePreset::O,   BlendShapePreset::Blink, BlendShapePreset::Blink_L,
    BlendShapePreset::Blink_R, BlendShapePreset::Joy, BlendShapePreset::Angry, BlendShapePreset::Sorrow,
    BlendShapePreset::Fun,
};

} // namespace

nlohmann::ordered_json BlendShapesTrace::Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) {
    const Vrm::IBlendShapeProxy* proxy = provider.GetVRMBlendShapeProxy();
    if (!proxy) return nullptr;
    nlohmann::ordered_json weights = nlohmann::ordered_json::object();
    for (BlendShapePreset preset : presets)
        weights[std::string(Vrm::ToString(preset))] = FloatJson(proxy->GetValue(preset));
    return weights;
}
