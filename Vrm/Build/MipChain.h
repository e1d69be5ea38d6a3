#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Vrm::Build {

// Runs body(0) to body(count - 1), each once, on as many threads as it has; returns when all have.
using ParallelFor = std::function<void(int count, const std::function<void(int)>& body)>;

// The smaller mip levels of an RGBA8 picture (level 1 to 1x1), each half the size of the one
// before (rounded down, at least 1), by averaging 2x2 blocks. Colour is averaged in linear light
// when `srgb`, as the GPU filters such textures; alpha always linearly. With `parallel`, a large
// level is made in bands of rows.
std::vector<std::vector<std::uint8_t>> MakeMipChain(std::span<const std::uint8_t> rgba, int width, int height,
                                                    bool srgb, const ParallelFor& parallel = {});

} // namespace Vrm::Build
