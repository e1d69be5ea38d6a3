#pragma once

#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

namespace Inputs {
class AvatarNativeMessageEventProvider;
}

namespace DorozarIvazAvatar {

class AvatarComponentProvider;

// Turns one humanoid bone towards the device's head rotation: the roll is limited to 60°
// either way, a per-frame low-pass filter smooths it, and the bone's animated world rotation
// moves a fixed share of the way to the filtered rotation. Runs inside the per-frame head
// rotation push, after the animation pose.
class AvatarBoneRotator : public Engine::Component {
public:
    static constexpr float lowPassRate = 0.7f;

    AvatarBoneRotator(Engine::SceneObject& owner, Engine::HumanBodyBones bone, float share)
        : Component(owner), bone_(bone), share_(share) {}

    void Start() override;

    const Engine::Quaternion& PreRotationTarget() const { return preRotationTarget; }

    // The roll limit: z > 180 clamps to 300..360, otherwise to 0..60.
    static Engine::Vector3 LimitRoll(Engine::Vector3 euler);

protected:
    void Rotate(const Engine::Quaternion& deviceRotation);

private:
    Engine::Ref<AvatarComponentProvider> _avatarComponentProvider;
    Engine::Ref<Inputs::AvatarNativeMessageEventProvider> _avatarNativeMessageEventProvider;
    Engine::Quaternion preRotationTarget{0, 0, 0, 0};
    Engine::HumanBodyBones bone_;
    float share_;
};

} // namespace DorozarIvazAvatar
