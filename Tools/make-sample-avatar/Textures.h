#pragma once

#include "Image.h"

// Procedural pictures for the avatar's materials, one per material slot. They are functions of
// the texture coordinate, so any size gives the same picture.
namespace SampleAvatar::Textures {

Image skin(int size);
Image clothes(int size);
Image hair(int size);
Image eyeWhite(int size);
Image iris(int size);
Image faceLine(int size);
Image mouth(int size);
Image cheek(int size);

} // namespace SampleAvatar::Textures
