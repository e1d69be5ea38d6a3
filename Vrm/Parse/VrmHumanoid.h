#pragma once

#include <array>

#include "Vrm/Parse/HumanBone.h"

namespace Vrm {

// Humanoid bone to node index. Validated on import: every required bone is mapped, every
// mapped node exists, and no two bones share a node.
struct VrmHumanoid {
    std::array<int, HumanBoneCount> nodes;

    VrmHumanoid() { nodes.fill(-1); }
    int Node(HumanBone bone) const { return nodes[static_cast<std::size_t>(bone)]; }
};

} // namespace Vrm
