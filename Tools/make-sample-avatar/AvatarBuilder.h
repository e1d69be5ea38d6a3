#pragma once

#include "AvatarModel.h"

namespace SampleAvatar {

// Puts the sample character together: rig, meshes, materials, expressions and spring bones.
AvatarModel buildAvatar(const AvatarOptions& options);

} // namespace SampleAvatar
