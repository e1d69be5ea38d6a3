#include "Vrm/Parse/VrmHumanoid.h"

namespace Vrm {

using Engine::HumanBodyBones;

bool IsRequiredHumanBone(HumanBodyBones bone) {
    // Hips through the hands, apart from the shoulders, in the enumeration's order.
    return static_cast<int>(bone) <= static_cast<int>(HumanBodyBones::RightHand) &&
           bone != HumanBodyBones::LeftShoulder && bone != HumanBodyBones::RightShoulder;
}

} // namespace Vrm
