/*
 * Builds and checks the parent links of the node tree and picks the nodes where a scene starts.
 * LinkParents must run before SceneRoots, which relies on the parent fields to tell roots from
 * children.
 */
#include "Vrm/Parse/NodeHierarchy.h"

#include <string>

#include "Vrm/Parse/ImportError.h"

namespace Vrm {

void LinkParents(std::vector<VrmNode>& nodes) {
    // The check below takes any parent other than -1 as already claimed, so values left from
    // before would be reported as second parents.
    for (auto& node : nodes) node.parent = -1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const int child : nodes[i].children) {
            auto& c = nodes[std::size_t(child)];
            // A child listed twice by the same node fails here too, as the first listing has
            // already set its parent.
            if (c.parent != -1 || child == int(i))
                throw ImportError(
                    "node hierarchy is not a tree: node " + std::to_string(child) + " is a child of node " +
                    std::to_string(i) +
                    (c.parent != -1 ? " and of node " + std::to_string(c.parent) : std::string(" itself")));
            c.parent = int(i);
        }
    }
    // With at most one parent each, a node is in a cycle exactly when walking up never ends.
    enum class Mark : unsigned char { Unvisited, OnPath, Done };
    // OnPath marks the current walk and Done the finished ones. Stopping at Done nodes means each
    // node is walked once, so deep trees don't take quadratic time.
    std::vector<Mark> marks(nodes.size(), Mark::Unvisited);
    std::vector<int> path;
    for (std::size_t start = 0; start < nodes.size(); ++start) {
        path.clear();
        int n = int(start);
        while (n != -1 && marks[std::size_t(n)] == Mark::Unvisited) {
            marks[std::size_t(n)] = Mark::OnPath;
            path.push_back(n);
            n = nodes[std::size_t(n)].parent;
        }
        // If nodes 0 and 1 are each other's parent, the walk from 0 marks 0, then 1, and returns
        // to 0 while it is still OnPath.
        if (n != -1 && marks[std::size_t(n)] == Mark::OnPath)
            throw ImportError("node hierarchy has a cycle through node " + std::to_string(n));
        for (const int p : path) marks[std::size_t(p)] = Mark::Done;
    }
}

std::vector<int> SceneRoots(const std::vector<VrmNode>& nodes, const std::optional<std::vector<int>>& sceneNodes) {
    std::vector<int> roots;
    std::vector<bool> seen(nodes.size(), false);
    if (!sceneNodes) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent == -1) roots.push_back(int(i));
        return roots;
    }
    // Roots keep the order of the scene's list, with repeats dropped after the first.
    for (const int n : *sceneNodes) {
        if (n < 0 || std::size_t(n) >= nodes.size())
            throw ImportError("scene root node index " + std::to_string(n) + " out of range (" +
                              std::to_string(nodes.size()) + " nodes)");
        if (nodes[std::size_t(n)].parent != -1)
            throw ImportError("scene root node " + std::to_string(n) + " is a child of node " +
                              std::to_string(nodes[std::size_t(n)].parent));
        if (seen[std::size_t(n)]) continue;
        seen[std::size_t(n)] = true;
        roots.push_back(n);
    }
    return roots;
}

} // namespace Vrm
