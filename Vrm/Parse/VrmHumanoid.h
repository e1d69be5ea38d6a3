#pragma once

#include <array>

#include "Engine/Animation/HumanBodyBones.h"

namespace Vrm {

// Humanoid bone to node index (-1 unmapped). Validated on import: every required bone is
// mapped, every mapped node exists, and no two bones share a node.
struct VrmHumanoid {
    std::array<int, Engine::HumanBoneCount> nodes;

    VrmHumanoid() { nodes.fill(-1); }
    int Node(Engine::HumanBodyBones bone) const { return nodes[static_cast<std::size_t>(bone)]; }
};

// The 17 bones every VRM 0.x humanoid must map.
bool IsRequiredHumanBone(Engine::HumanBodyBones bone);

} // namespace Vrm
