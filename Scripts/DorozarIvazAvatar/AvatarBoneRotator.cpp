#include "Scripts/DorozarIvazAvatar/AvatarBoneRotator.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Math/Math.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <algorithm>

namespace DorozarIvazAvatar {

void AvatarBoneRotator::Start() {
    _avatarComponentProvider = Engine::Ref(GetComponent<AvatarComponentProvider>());
    if (!_avatarComponentProvider) return;
    _avatarNativeMessageEventProvider = Engine::Ref(_avatarComponentProvider->GetAvatarNativeMessageEventProvider());
    if (auto* inputs = _avatarNativeMessageEventProvider.Get())
        inputs->OnReceivePhysicalHeadRotation().Subscribe(*this, [this](const Engine::Quaternion& q) { Rotate(q); });
}

Engine::Vector3 AvatarBoneRotator::LimitRoll(Engine::Vector3 euler) {
    euler.z = euler.z > 180 ? std::clamp(euler.z, 300.0f, 360.0f) : std::clamp(euler.z, 0.0f, 60.0f);
    return euler;
}

void AvatarBoneRotator::Rotate(const Engine::Quaternion& deviceRotation) {
    auto* registry = _avatarComponentProvider.Get();
    Engine::Animator* animator = registry ? registry->GetAvatarAnimator() : nullptr;
    if (!animator) return;
    Engine::Transform* bone = animator->GetBoneTransform(bone_);

    Engine::Quaternion target = Engine::Math::FromEuler(LimitRoll(Engine::Math::ToEuler(deviceRotation)));
    preRotationTarget = Engine::Math::Slerp(preRotationTarget, target, lowPassRate);
    if (!bone) return;
    // The device rotation is meant for a bone whose rest is the identity (as VRM 0.x bones are);
    // a bone at rest in another orientation (VRM 1.0 allows it) turns by the same amount from it.
    const Engine::HumanoidRig& rig = animator->Rig();
    const Engine::Quaternion normalized = bone->Rotation() * rig.RestRotationInverse(bone_);
    bone->SetRotation(Engine::Math::Nlerp(normalized, preRotationTarget, share_) * rig.RestRotation(bone_));
}

} // namespace DorozarIvazAvatar
