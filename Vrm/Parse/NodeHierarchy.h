#pragma once

#include <optional>
#include <vector>

#include "Vrm/Parse/VrmNode.h"

namespace Vrm {

// Sets every node's parent from the children lists (already range-checked). Throws ImportError
// when a node has two parents or the hierarchy has a cycle: either would make later walks
// over the tree visit nodes twice or never end.
void LinkParents(std::vector<VrmNode>& nodes);

// The scene's root nodes, checked to be roots, without duplicates; every parentless node when
// the file has no scene.
std::vector<int> SceneRoots(const std::vector<VrmNode>& nodes, const std::optional<std::vector<int>>& sceneNodes);

} // namespace Vrm
