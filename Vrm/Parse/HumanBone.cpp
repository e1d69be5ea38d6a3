/*
 * Converts humanoid bones to and from the names used in the file and says which bones a humanoid
 * must have. Both directions share one name table indexed by the enum's value, so the table's
 * order has to match the enum's.
 */
#include "Vrm/Parse/HumanBone.h"

#include <array>

#include "Vrm/Parse/TextUtil.h"

namespace Vrm {
namespace {

// Position is the only link to HumanBone: entry 0 is Hips, entry 54 is UpperChest. Swapping two
// names would silently map files to the wrong bones.
constexpr std::array<std::string_view, HumanBoneCount> Names{
    "hips", "leftUpperLeg", "rightUpperLeg", "leftLowerLeg", "rightLowerLeg", "leftFoot", "rightFoot",
    "spine", "chest", "neck", "head", "leftShoulder", "rightShoulder", "leftUpperArm", "rightUpperArm",
    "leftLowerArm", "rightLowerArm", "leftHand", "rightHand", "leftToes", "rightToes", "leftEye", "rightEye", "jaw",
    "leftThumbProximal", "leftThumbIntermediate", "leftThumbDistal",
    "leftIndexProximal", "leftIndexIntermediate", "leftIndexDistal",
    "leftMiddleProximal", "leftMiddleIntermediate", "leftMiddleDistal",
    "leftRingProximal", "leftRingIntermediate", "leftRingDistal",
    "leftLittleProximal", "leftLittleIntermediate", "leftLittleDistal",
    "rightThumbProximal", "rightThumbIntermediate", "rightThumbDistal",
    "rightIndexProximal", "rightIndexIntermediate", "rightIndexDistal",
    "rightMiddleProximal", "rightMiddleIntermediate", "rightMiddleDistal",
    "rightRingProximal", "rightRingIntermediate", "rightRingDistal",
    "rightLittleProximal", "rightLittleIntermediate", "rightLittleDistal",
    "upperChest",
};

// Catches a bone added after UpperChest or a stale count; it does not check the spelling or order
// of the names.
static_assert(static_cast<std::size_t>(HumanBone::UpperChest) + 1 == HumanBoneCount);

} // namespace

std::string_view HumanBoneName(HumanBone bone) { return Names[static_cast<std::size_t>(bone)]; }

std::optional<HumanBone> ParseHumanBone(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (EqualsIgnoreCase(Names[i], name)) return static_cast<HumanBone>(i);
    return std::nullopt;
}

// Relies on the enum order: RightHand is 18, so values 0 to 18 give 19 bones, less the two
// shoulders makes 17.
bool IsRequiredHumanBone(HumanBone bone) {
    // Hips through the hands are required, apart from the shoulders.
    return static_cast<int>(bone) <= static_cast<int>(HumanBone::RightHand) && bone != HumanBone::LeftShoulder &&
           bone != HumanBone::RightShoulder;
}

} // namespace Vrm
