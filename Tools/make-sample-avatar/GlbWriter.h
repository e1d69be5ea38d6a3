#pragma once

#include <vector>

#include "AvatarModel.h"

namespace SampleAvatar {

enum class Format { Vrm0, Vrm1 };

// Serialises an avatar as a binary glTF (.vrm) with the VRM 0.x or the VRM 1.0 extensions.
// Node 0 is the scene root, bones follow in skeleton order, then one node per mesh (and, for
// VRM 1.0, one tail node per spring). Each mesh gets its own skin holding only the bones it uses.
std::vector<unsigned char> WriteGlb(const AvatarModel& model, Format format = Format::Vrm0);

} // namespace SampleAvatar
