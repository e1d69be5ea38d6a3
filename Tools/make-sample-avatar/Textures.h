#pragma once

#include "Image.h"

// Procedural pictures for the avatar's materials, one per material slot. They are functions of
// the texture coordinate, so any size gives the same picture.
namespace SampleAvatar::Textures {

Image Skin(int size);
Image Clothes(int size);
Image Hair(int size);
Image EyeWhite(int size);
Image Iris(int size);
Image FaceLine(int size);
Image Mouth(int size);
Image Cheek(int size);

} // namespace SampleAvatar::Textures
