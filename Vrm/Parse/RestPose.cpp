/*
 * Computes the world matrix and world rotation of each node by composing local transforms from the
 * root down. Nodes may be listed before their parents, so the constructor climbs to the nearest
 * placed ancestor and places the collected chain in reverse. Rotations are accumulated apart from
 * the matrices, which keeps scale out of them.
 */
#include "Vrm/Parse/RestPose.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Vrm {

RestPose::RestPose(const std::vector<VrmNode>& nodes)
    : world_(nodes.size(), glm::mat4(1.0f)), rotation_(nodes.size(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
    // Lets each node be placed once. If node 0 is a child of root 1, start 0 collects 0, 1 and
    // places 1, then 0; start 1 then collects nothing. The climb ends because the parents form no
    // cycle.
    std::vector<bool> done(nodes.size(), false);
    std::vector<int> chain;
    for (std::size_t start = 0; start < nodes.size(); ++start) {
        // Walk up to the first placed ancestor, then place the way back down.
        for (int n = int(start); n >= 0 && !done[std::size_t(n)]; n = nodes[std::size_t(n)].parent) chain.push_back(n);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const VrmNode& node = nodes[std::size_t(*it)];
            const glm::mat4 local = glm::translate(glm::mat4(1.0f), node.translation) * glm::mat4_cast(node.rotation) *
                                    glm::scale(glm::mat4(1.0f), node.scale);
            const bool root = node.parent < 0;
            world_[std::size_t(*it)] = root ? local : world_[std::size_t(node.parent)] * local;
            rotation_[std::size_t(*it)] = root ? node.rotation : rotation_[std::size_t(node.parent)] * node.rotation;
            done[std::size_t(*it)] = true;
        }
        chain.clear();
    }
}

} // namespace Vrm
