#pragma once

#include "AvatarTrace.h"

// "blendshapes": the weights of the 13 expression presets as the current avatar's blend shape
// proxy reads them back, {"Neutral":1,"A":0,...}.
class BlendShapesTrace : public AvatarTrace {
public:
    BlendShapesTrace() : AvatarTrace("blendshapes") {}

protected:
    nlohmann::ordered_json Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) override;
};
