#pragma once

#include "Scripts/DorozarIvazAvatar/AvatarBoneRotator.h"

namespace DorozarIvazAvatar {

// The head takes 60 % of the way to the filtered device rotation.
class AvatarHeadRotator : public AvatarBoneRotator {
public:
    static constexpr float headsShareOfValue = 0.6f;
    explicit AvatarHeadRotator(Engine::SceneObject& owner)
        : AvatarBoneRotator(owner, Engine::HumanBodyBones::Head, headsShareOfValue) {}

    void RotateHead(const Engine::Quaternion& q) { Rotate(q); }
};

} // namespace DorozarIvazAvatar
