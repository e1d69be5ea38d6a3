#pragma once

#include "AvatarModel.h"

namespace SampleAvatar {

// Puts the sample character together: rig, meshes, materials, expressions and spring bones.
AvatarModel BuildAvatar(const AvatarOptions& options);

} // namespace SampleAvatar
