#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/DorozarIvazAvatar/Motions.h"
#include "Scripts/DorozarIvazAvatar/WaitMotions.h"

#include <memory>

namespace Engine {
class Animator;
class AnimatorController;
} // namespace Engine
namespace Inputs {
class AvatarNativeMessageEventProvider;
}

namespace DorozarIvazAvatar {

class AvatarComponentProvider;

// Gives every new avatar the stage's animator controller and cross-fades to requested motions.
class AvatarAnimationSetter : public Engine::Component {
public:
    using Component::Component;

    // The animator's identifier of the "WaitMotion" parameter.
    static int WaitMotion();

    void Deserialize(const Engine::SceneSettings& settings) override;
    void Start() override;

private:
    Engine::Animator* ResolveAnimator();
    void SetAnimationController();
    void PlayMotion(Motions motion);
    void SetWaitMotion(WaitMotions motion);

    std::shared_ptr<const Engine::AnimatorController> animatorController;
    Engine::Ref<AvatarComponentProvider> avatarComponentProvider;
    Engine::Ref<Inputs::AvatarNativeMessageEventProvider> _avatarNativeMessageEventProvider;
    Engine::Ref<Engine::Animator> _animator;
};

} // namespace DorozarIvazAvatar
