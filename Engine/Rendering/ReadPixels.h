#pragma once

#include <cstdint>
#include <vector>

namespace Engine {

class RenderTexture;

// Reads a render texture back as RGBA8 rows, first row at the top of the picture (PNG order).
// For the runner and tests; the stage itself never reads pixels back. Empty when the texture
// has no GL objects.
std::vector<std::uint8_t> ReadPixels(const RenderTexture& texture);

} // namespace Engine
