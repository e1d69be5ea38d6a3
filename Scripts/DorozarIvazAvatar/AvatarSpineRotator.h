#pragma once

#include "Scripts/DorozarIvazAvatar/AvatarBoneRotator.h"

namespace DorozarIvazAvatar {

// The spine takes 40 % of the way to the filtered device rotation.
class AvatarSpineRotator : public AvatarBoneRotator {
public:
    static constexpr float spinesShareOfValue = 0.4f;
    explicit AvatarSpineRotator(Engine::SceneObject& owner)
        : AvatarBoneRotator(owner, Engine::HumanBodyBones::Spine, spinesShareOfValue) {}

    void RotateSpine(const Engine::Quaternion& q) { Rotate(q); }
};

} // namespace DorozarIvazAvatar
