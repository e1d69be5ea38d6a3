#pragma once

#include "Shapes.h"

// Regions of the clothes texture. Each sits inside one cell of a 4x4 layout with a margin, so
// filtering never bleeds a neighbour's colour in; the painter works on the same cells.
namespace SampleAvatar::ClothesAtlas {

constexpr UvRect top{0.01f, 0.01f, 0.49f, 0.49f};
constexpr UvRect skirt{0.51f, 0.01f, 0.99f, 0.49f};
constexpr UvRect dark{0.01f, 0.51f, 0.49f, 0.74f};
constexpr UvRect shoes{0.01f, 0.76f, 0.49f, 0.99f};
constexpr UvRect red{0.51f, 0.51f, 0.74f, 0.74f};
constexpr UvRect sleeve{0.76f, 0.51f, 0.99f, 0.74f};

} // namespace SampleAvatar::ClothesAtlas
