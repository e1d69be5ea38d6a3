/*
 * Converts between humanoid bones and their text names through one table indexed by the enum
 * value. Both directions scan or index that table, so its order is the only link between a name
 * and its bone.
 */
#include "Engine/Animation/HumanBodyBones.h"

#include <array>

namespace Engine {

namespace {

// Each entry must stand at the position of its enum value; a swapped pair would silently exchange
// two bones.
constexpr std::array<std::string_view, HumanBoneCount> names = {
    "hips",
    "leftUpperLeg",
    "rightUpperLeg",
    "leftLowerLeg",
    "rightLowerLeg",
    "leftFoot",
    "rightFoot",
    "spine",
    "chest",
    "neck",
    "head",
    "leftShoulder",
    "rightShoulder",
    "leftUpperArm",
    "rightUpperArm",
    "leftLowerArm",
    "rightLowerArm",
    "leftHand",
    "rightHand",
    "leftToes",
    "rightToes",
    "leftEye",
    "rightEye",
    "jaw",
    "leftThumbProximal",
    "leftThumbIntermediate",
    "leftThumbDistal",
    "leftIndexProximal",
    "leftIndexIntermediate",
    "leftIndexDistal",
    "leftMiddleProximal",
    "leftMiddleIntermediate",
    "leftMiddleDistal",
    "leftRingProximal",
    "leftRingIntermediate",
    "leftRingDistal",
    "leftLittleProximal",
    "leftLittleIntermediate",
    "leftLittleDistal",
    "rightThumbProximal",
    "rightThumbIntermediate",
    "rightThumbDistal",
    "rightIndexProximal",
    "rightIndexIntermediate",
    "rightIndexDistal",
    "rightMiddleProximal",
    "rightMiddleIntermediate",
    "rightMiddleDistal",
    "rightRingProximal",
    "rightRingIntermediate",
    "rightRingDistal",
    "rightLittleProximal",
    "rightLittleIntermediate",
    "rightLittleDistal",
    "upperChest",
};

// Folds ASCII letters only, independent of the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Settles prefixes such as "chest" and "ches", and keeps the loop within both strings.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

} // namespace

std::string_view ToName(HumanBodyBones bone) {
    auto index = static_cast<std::size_t>(bone);
    // A value outside the table gives an empty name.
    return index < names.size() ? names[index] : std::string_view{};
}

// "LeftHand" matches "leftHand" at index 17, which becomes the enum value. A name not in the table
// gives nullopt.
std::optional<HumanBodyBones> HumanBodyBonesFromName(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsIgnoreCase(names[i], name)) return static_cast<HumanBodyBones>(i);
    return std::nullopt;
}

} // namespace Engine
