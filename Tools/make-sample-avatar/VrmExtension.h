#pragma once

#include <nlohmann/json.hpp>

#include "AvatarModel.h"

namespace SampleAvatar {

// The root `extensions.VRM` object (format 0.0). Bone i of the skeleton is glTF node
// `firstBoneNode + i`; mesh i is glTF mesh i; material i is glTF material i.
nlohmann::json VrmExtension(const AvatarModel& model, int firstBoneNode);

} // namespace SampleAvatar
