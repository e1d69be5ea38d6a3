/*
 * Connects avatar announcements and motion requests to the current avatar's animator. Start makes
 * the subscriptions, and each handler goes through ResolveAnimator, so none of them holds an
 * animator of its own. The controller is loaded once during deserialization and handed to each
 * announced avatar.
 */
#include "Scripts/DorozarIvazAvatar/AvatarAnimationSetter.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Animation/AnimatorController.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Core/SceneSettings.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <filesystem>

namespace DorozarIvazAvatar {

namespace {
constexpr float transitionSeconds = 0.3f;
}

int AvatarAnimationSetter::WaitMotion() {
    static const int id = Engine::Animator::StringToHash("WaitMotion");
    return id;
}

void AvatarAnimationSetter::Deserialize(const Engine::SceneSettings& settings) {
    std::filesystem::path controllerPath;
    settings.ReadAssetPath("animatorController", controllerPath);
    // With no path the controller stays null, and that null is what SetAnimationController passes
    // on.
    if (!controllerPath.empty())
        animatorController =
            Engine::AnimatorController::Load(controllerPath, Engine::StateMachineBehaviourRegistry::Of(GetRuntime()));
    settings.Reference("_avatarNativeMessageEventProvider", _avatarNativeMessageEventProvider);
}

void AvatarAnimationSetter::Start() {
    avatarComponentProvider = Engine::Ref(GetComponent<AvatarComponentProvider>());
    // Either source may be missing; only its own subscriptions are then skipped.
    if (auto* registry = avatarComponentProvider.Get())
        registry->OnAvatarInitialized().Subscribe(*this, [this] { SetAnimationController(); });
    if (auto* inputs = _avatarNativeMessageEventProvider.Get()) {
        inputs->OnPlayMotion().Subscribe(*this, [this](Motions m) { PlayMotion(m); });
        inputs->OnSetWaitMotion().Subscribe(*this, [this](WaitMotions m) { SetWaitMotion(m); });
    }
}

Engine::Animator* AvatarAnimationSetter::ResolveAnimator() {
    // The found animator is reused while it lives. Once its avatar is destroyed the Ref is empty,
    // and the next call fetches the new one from the registry.
    if (!_animator)
        if (auto* registry = avatarComponentProvider.Get()) _animator = Engine::Ref(registry->GetAvatarAnimator());
    return _animator.Get();
}

void AvatarAnimationSetter::SetAnimationController() {
    if (auto* animator = ResolveAnimator()) animator->SetController(animatorController);
}

// A request that finds no animator is dropped, not kept for the next avatar.
void AvatarAnimationSetter::PlayMotion(Motions motion) {
    if (auto* animator = ResolveAnimator())
        animator->CrossFadeInFixedTime(ToString(motion), transitionSeconds, -1, 0, 0);
}

void AvatarAnimationSetter::SetWaitMotion(WaitMotions motion) {
    auto* animator = ResolveAnimator();
    if (!animator) return;
    animator->CrossFadeInFixedTime(ToString(motion), transitionSeconds, -1, 0, 0);
    // Besides the fade, the controller's parameter receives the enum's numeric value, so
    // renumbering WaitMotions changes what the controller sees.
    animator->SetInteger(WaitMotion(), static_cast<int>(motion));
}

} // namespace DorozarIvazAvatar
