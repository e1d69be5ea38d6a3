#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Vrm {

// One node of the glTF hierarchy, in engine axes (left-handed, Y up, avatar faces +Z).
// A node given as a matrix arrives here decomposed into translation, rotation and scale.
struct VrmNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // unit length
    glm::vec3 scale{1.0f};
    int mesh = -1;
    int skin = -1;
    // Per-instance morph weights (0..1); empty means the mesh's defaults.
    std::vector<float> morphWeights;
};

} // namespace Vrm
