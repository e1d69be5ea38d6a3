#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Vrm::Build {

// The smaller mip levels of an RGBA8 picture (level 1 to 1x1), each half the size of the one
// before (rounded down, at least 1), by averaging 2x2 blocks. Colour is averaged in linear light
// when `srgb`, as the GPU filters such textures; alpha always linearly.
std::vector<std::vector<std::uint8_t>> MakeMipChain(std::span<const std::uint8_t> rgba, int width, int height,
                                                    bool srgb);

} // namespace Vrm::Build
