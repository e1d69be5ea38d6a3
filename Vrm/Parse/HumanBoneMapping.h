#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Engine/Animation/HumanBodyBones.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm {

// One humanoid entry as a file lists it, its name already resolved to the engine's bone.
struct HumanBoneEntry {
    std::string name;
    std::optional<Engine::HumanBodyBones> bone; // none: a name the format does not know
    int node = -1;
};

// Fills document.humanoid: unknown names, repeats and bad nodes of optional bones are skipped
// with a warning. Throws ImportError naming the first required bone without a valid node.
void MapHumanBones(const std::vector<HumanBoneEntry>& entries, bool (*required)(Engine::HumanBodyBones),
                   VrmDocument& document);

} // namespace Vrm
