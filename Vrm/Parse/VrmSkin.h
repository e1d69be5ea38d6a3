#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Vrm {

struct VrmSkin {
    std::string name;
    std::vector<int> joints;                    // node indices
    std::vector<glm::mat4> inverseBindMatrices; // one per joint, engine axes
    int skeleton = -1;                          // node index or -1
};

} // namespace Vrm
