/*
 * Mixes two poses bone by bone, with the weight clamped to 0..1: Blend returns a new pose, while
 * Overlay changes the one it is called on.
 */
#include "Engine/Animation/HumanoidPose.h"

#include "Engine/Math/Math.h"

namespace Engine {

HumanoidPose HumanoidPose::Blend(const HumanoidPose& from, const HumanoidPose& to, float t) {
    t = Math::Clamp01(t);
    HumanoidPose out;
    out.animated = from.animated | to.animated;
    // A bone that one pose alone animates is blended with the rotation the other stores, which is
    // the identity unless set, so it eases toward the rest pose.
    for (std::size_t i = 0; i < HumanBoneCount; ++i)
        if (out.animated.test(i)) out.rotations[i] = Math::Slerp(from.rotations[i], to.rotations[i], t);
    out.hipsOffset = from.hipsOffset + (to.hipsOffset - from.hipsOffset) * t;
    out.grounding = from.grounding + (to.grounding - from.grounding) * t;
    return out;
}

void HumanoidPose::Overlay(const HumanoidPose& layer, float weight) {
    weight = Math::Clamp01(weight);
    if (weight <= 0) return;
    for (std::size_t i = 0; i < HumanBoneCount; ++i) {
        if (!layer.animated.test(i)) continue;
        rotations[i] = Math::Slerp(rotations[i], layer.rotations[i], weight);
        animated.set(i);
    }
    if (!layer.animated.test(static_cast<std::size_t>(HumanBodyBones::Hips))) return;
    hipsOffset += (layer.hipsOffset - hipsOffset) * weight;
    grounding += (layer.grounding - grounding) * weight;
}

} // namespace Engine
