#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Engine {

// The humanoid bones in the usual humanoid order. Names (ToName) are the VRM humanoid bone
// names: "hips", "leftUpperLeg", ..., "upperChest".
enum class HumanBodyBones {
    Hips,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
    LeftToes,
    RightToes,
    LeftEye,
    RightEye,
    Jaw,
    LeftThumbProximal,
    LeftThumbIntermediate,
    LeftThumbDistal,
    LeftIndexProximal,
    LeftIndexIntermediate,
    LeftIndexDistal,
    LeftMiddleProximal,
    LeftMiddleIntermediate,
    LeftMiddleDistal,
    LeftRingProximal,
    LeftRingIntermediate,
    LeftRingDistal,
    LeftLittleProximal,
    LeftLittleIntermediate,
    LeftLittleDistal,
    RightThumbProximal,
    RightThumbIntermediate,
    RightThumbDistal,
    RightIndexProximal,
    RightIndexIntermediate,
    RightIndexDistal,
    RightMiddleProximal,
    RightMiddleIntermediate,
    RightMiddleDistal,
    RightRingProximal,
    RightRingIntermediate,
    RightRingDistal,
    RightLittleProximal,
    RightLittleIntermediate,
    RightLittleDistal,
    UpperChest,
    LastBone
};

inline constexpr std::size_t HumanBoneCount = static_cast<std::size_t>(HumanBodyBones::LastBone);

// The VRM humanoid name, e.g. "leftUpperArm"; empty for LastBone or out-of-range values.
std::string_view ToName(HumanBodyBones bone);
// Case-insensitive: "LeftUpperArm" and "leftupperarm" both give LeftUpperArm.
std::optional<HumanBodyBones> HumanBodyBonesFromName(std::string_view name);

} // namespace Engine
