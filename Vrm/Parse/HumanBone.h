#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Vrm {

// The humanoid bones of VRM 0.x, in the order of the format's bone list.
enum class HumanBone {
    Hips, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot,
    Spine, Chest, Neck, Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm,
    LeftLowerArm, RightLowerArm, LeftHand, RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw,
    LeftThumbProximal, LeftThumbIntermediate, LeftThumbDistal,
    LeftIndexProximal, LeftIndexIntermediate, LeftIndexDistal,
    LeftMiddleProximal, LeftMiddleIntermediate, LeftMiddleDistal,
    LeftRingProximal, LeftRingIntermediate, LeftRingDistal,
    LeftLittleProximal, LeftLittleIntermediate, LeftLittleDistal,
    RightThumbProximal, RightThumbIntermediate, RightThumbDistal,
    RightIndexProximal, RightIndexIntermediate, RightIndexDistal,
    RightMiddleProximal, RightMiddleIntermediate, RightMiddleDistal,
    RightRingProximal, RightRingIntermediate, RightRingDistal,
    RightLittleProximal, RightLittleIntermediate, RightLittleDistal,
    UpperChest,
};

inline constexpr std::size_t HumanBoneCount = 55;

// The name used in the file ("leftUpperArm").
std::string_view HumanBoneName(HumanBone bone);
// Case-insensitive; nullopt for names that are not humanoid bones.
std::optional<HumanBone> ParseHumanBone(std::string_view name);
// The 17 bones every VRM 0.x humanoid must map.
bool IsRequiredHumanBone(HumanBone bone);

} // namespace Vrm
