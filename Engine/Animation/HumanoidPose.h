#pragma once

#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Math/Types.h"

#include <array>
#include <bitset>

namespace Engine {

// A humanoid pose relative to the rest pose, independent of any rig.
//
// Rotations are expressed in the avatar's own axes (X toward the avatar's right, Y up, Z the way
// it faces) as if every bone of the rest pose had the identity orientation; HumanoidRig maps
// them onto the real bones, whatever their rest orientations. Each rotation is relative to the
// parent bone, like a local rotation: the identity leaves a bone as in the rest pose.
//
// The hips offset is in units of the rig's rest hips height (0.1 is a tenth of the standing
// hips height), so one pose fits any avatar size. `grounding` (0..1) is the share of the
// vertical correction that brings the lowest point of the feet to its rest height: the hips
// end up at rest + hipsOffset * hipsHeight + grounding * correction. With full grounding the
// offset's y lifts the feet off the ground; without it y moves the hips directly.
struct HumanoidPose {
    std::array<Quaternion, HumanBoneCount> rotations;
    std::bitset<HumanBoneCount> animated;
    Vector3 hipsOffset{0.0f};
    float grounding = 0.0f;

    HumanoidPose() { rotations.fill(IdentityQuaternion()); }

    void Set(HumanBodyBones bone, const Quaternion& rotation) {
        rotations[static_cast<std::size_t>(bone)] = rotation;
        animated.set(static_cast<std::size_t>(bone));
    }
    const Quaternion& Get(HumanBodyBones bone) const { return rotations[static_cast<std::size_t>(bone)]; }

    // Slerp of every bone either pose animates, linear blend of the hips offset and grounding.
    static HumanoidPose Blend(const HumanoidPose& from, const HumanoidPose& to, float t);
    // Moves the bones `layer` animates the share `weight` of the way toward it (override layers);
    // the hips offset and grounding follow only when the layer animates the hips.
    void Overlay(const HumanoidPose& layer, float weight);
};

} // namespace Engine
