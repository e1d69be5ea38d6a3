#pragma once

#include "AvatarTrace.h"

// "animator": the base layer of the current avatar's animator,
// {"state":"WAIT00","WaitMotion":0,"crossFading":false}. "state" is the state playing, which
// during a cross-fade is the one fading out; the one fading in is then added as "next".
// "state" and "WaitMotion" are null while the animator has no controller.
class AnimatorTrace : public AvatarTrace {
public:
    AnimatorTrace() : AvatarTrace("animator") {}

protected:
    nlohmann::ordered_json Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) override;
};
