#include "Vrm/Parse/ColorSpace.h"

#include <cmath>

namespace Vrm {

float GammaToLinear(float value) {
    // HDR emission colours can exceed 1; the curve is continued by its power segment.
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

glm::vec4 ColorToLinear(glm::vec4 color) {
    return {GammaToLinear(color.x), GammaToLinear(color.y), GammaToLinear(color.z), color.w};
}

} // namespace Vrm
