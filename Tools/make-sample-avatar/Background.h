#pragma once

#include "Image.h"

namespace SampleAvatar {

// A soft stage backdrop: gradient sky with clouds and floating shapes over a tiled floor.
// Shapes are placed relative to the picture's size, so portrait and landscape both work.
Image PaintBackground(int width, int height);

} // namespace SampleAvatar
