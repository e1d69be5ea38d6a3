#pragma once

#include <vector>

#include "AvatarModel.h"

namespace SampleAvatar {

// Serialises an avatar as a binary glTF (.vrm) with the VRM 0.x extension. Node 0 is the
// scene root, bones follow in skeleton order, then one node per mesh. Each mesh gets its own
// skin holding only the bones it uses.
std::vector<unsigned char> writeGlb(const AvatarModel& model);

} // namespace SampleAvatar
