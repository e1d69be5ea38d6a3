#pragma once

#include <glm/glm.hpp>

namespace Vrm {

// VRM stores material colours gamma-encoded (sRGB); the renderer works in linear light.
float GammaToLinear(float value);
glm::vec4 ColorToLinear(glm::vec4 color); // alpha unchanged

} // namespace Vrm
