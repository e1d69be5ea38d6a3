#pragma once

#include "Skeleton.h"

namespace SampleAvatar {

// The full humanoid rig in T-pose: torso, head and eyes, arms with five three-joint fingers,
// legs with toes. Side -1 is the character's left (-X).
Skeleton MakeHumanoidSkeleton();

// Node name of a sided bone, e.g. sidedName(-1, "UpperArm") == "LeftUpperArm".
std::string SidedName(int side, const char* part);

} // namespace SampleAvatar
