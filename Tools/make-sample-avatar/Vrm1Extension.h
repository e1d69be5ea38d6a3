#pragma once

#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "AvatarModel.h"

namespace SampleAvatar {

// A VRM 1.0 avatar faces +Z where a VRM 0.x one faces -Z: the same body, turned half a turn
// about Y. Rest rotations are identity, so turning every point and direction is all it takes.
inline glm::vec3 TurnToFacePlusZ(glm::vec3 v) { return {-v.x, v.y, -v.z}; }

// A spring of the file: its joints from a group's root down to the last bone, and the tail
// node the writer adds below that bone, where VRM 0.x put the virtual tail.
struct SpringChain {
    int group;              // index into AvatarModel::springs
    std::vector<int> bones; // skeleton bones, root first
    glm::vec3 tailOffset;   // from the last bone, model axes (VRM 0.x facing)
    int tailNode = -1;      // glTF node, set by the writer
};

std::vector<SpringChain> SpringChains(const AvatarModel& model);

struct Vrm1Extensions {
    nlohmann::json root;                   // the root `extensions` members
    std::vector<nlohmann::json> materials; // each material's `extensions`
};

// VRMC_vrm, VRMC_springBone and the materials' VRMC_materials_mtoon / KHR_materials_unlit.
// Bone i of the skeleton is glTF node `firstBoneNode + i`; mesh i is on node `firstMeshNode + i`.
Vrm1Extensions BuildVrm1Extensions(const AvatarModel& model, int firstBoneNode, int firstMeshNode,
                                   const std::vector<SpringChain>& chains);

// The VRM 0.x colour (gamma) as a VRM 1.0 factor (linear).
glm::vec3 LinearColor(glm::vec3 gamma);

} // namespace SampleAvatar
