#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Vrm/Parse/VrmNode.h"

namespace Vrm {

// World placement of every node as the file stores it (the rest pose), in engine axes,
// relative to the scene root. Parents are linked and the hierarchy is a tree.
class RestPose {
public:
    explicit RestPose(const std::vector<VrmNode>& nodes);

    const glm::mat4& World(int node) const { return world_[std::size_t(node)]; }
    glm::vec3 Position(int node) const { return glm::vec3(world_[std::size_t(node)][3]); }
    glm::quat Rotation(int node) const { return rotation_[std::size_t(node)]; }

private:
    std::vector<glm::mat4> world_;
    std::vector<glm::quat> rotation_;
};

} // namespace Vrm
