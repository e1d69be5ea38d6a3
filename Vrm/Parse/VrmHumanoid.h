#pragma once

#include <array>
#include <optional>
#include <string_view>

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
// The 15 of VRM 1.0: the same without chest and neck.
bool IsRequiredHumanBoneVrm1(Engine::HumanBodyBones bone);

// A VRM 1.0 bone name ("leftThumbMetacarpal", "hips", ...) as the engine's bone. The thumbs are
// named one joint further along than in VRM 0.x: metacarpal, proximal, distal stand for the
// engine's proximal, intermediate, distal.
std::optional<Engine::HumanBodyBones> HumanBoneFromVrm1Name(std::string_view name);

} // namespace Vrm
