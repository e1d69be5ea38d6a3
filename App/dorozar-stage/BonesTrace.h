#pragma once

#include "AvatarTrace.h"

// "bones": world position and rotation of the current avatar's Hips, Spine, Chest, Neck and
// Head, {"Head":{"position":[x,y,z],"rotation":[x,y,z,w]},...}; an unmapped bone is null.
class BonesTrace : public AvatarTrace {
public:
    BonesTrace() : AvatarTrace("bones") {}

protected:
    nlohmann::ordered_json Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) override;
};
