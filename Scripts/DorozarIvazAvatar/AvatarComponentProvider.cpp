/*
 * Holds the current avatar and looks up its parts once, when it is registered, so that other
 * components can ask for them cheaply. SetAvatar runs the whole sequence: remove the old avatar,
 * store the new root, find its parts, announce it. The getters return null, or an empty list for
 * the renderers, when there is nothing to give.
 */
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"
#include "Vrm/IBlendShapeProxy.h"

namespace DorozarIvazAvatar {

void AvatarComponentProvider::Deserialize(const Engine::SceneSettings& settings) {
    settings.Reference("_avatar", _avatar);
    settings.Reference("_avatarNativeMessageEventProvider", _avatarNativeMessageEventProvider);
}

void AvatarComponentProvider::SetAvatar(Engine::SceneObject& avatar) {
    // Registering the same avatar again must not destroy it; its parts are then looked up and
    // announced once more.
    if (auto* previous = _avatar.Get(); previous && previous != &avatar) GetRuntime().Destroy(*previous);
    InitializeAvatar(avatar);
    InitializeComponent();
    // Comes last because subscribers call the getters as soon as they are told.
    _onAvatarInitializedSubject.Push();
}

void AvatarComponentProvider::InitializeAvatar(Engine::SceneObject& avatar) { _avatar = Engine::Ref(avatar); }

void AvatarComponentProvider::InitializeComponent() {
    // Needs InitializeAvatar to have run, since the Ref is dereferenced unchecked.
    Engine::SceneObject& avatar = *_avatar;
    _animator = Engine::Ref(avatar.GetComponent<Engine::Animator>());
    Engine::Transform* secondary = avatar.GetTransform().Find("secondary");
    // An avatar without this child gets an empty Ref, so the previous avatar's object is not
    // carried over.
    _secondary = secondary ? Engine::Ref(secondary->Owner()) : Engine::Ref<Engine::SceneObject>();
    // Cast once: the expression messages ask for the proxy several times a frame.
    _vrmBlendShapeProxyInterface = avatar.GetComponent<Vrm::IBlendShapeProxy>();
    _vrmBlendShapeProxy =
        Engine::Ref<Engine::Component>(dynamic_cast<Engine::Component*>(_vrmBlendShapeProxyInterface));
}

void AvatarComponentProvider::DestroyAvatar() {
    if (auto* avatar = _avatar.Get()) GetRuntime().Destroy(*avatar);
}

Engine::Animator* AvatarComponentProvider::GetAvatarAnimator() const { return _animator.Get(); }

Engine::SceneObject* AvatarComponentProvider::GetAvatarSecondory() const { return _secondary.Get(); }

Vrm::IBlendShapeProxy* AvatarComponentProvider::GetVRMBlendShapeProxy() const {
    // The raw pointer cannot tell that its object is gone, so the Ref to the same object decides
    // whether it may be handed out.
    return _vrmBlendShapeProxy ? _vrmBlendShapeProxyInterface : nullptr;
}

std::vector<Engine::SkinnedMeshRenderer*> AvatarComponentProvider::GetAvatarSkinedMeshRenderers() const {
    if (auto* avatar = _avatar.Get()) return avatar->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(false);
    return {};
}

Inputs::AvatarNativeMessageEventProvider* AvatarComponentProvider::GetAvatarNativeMessageEventProvider() const {
    return _avatarNativeMessageEventProvider.Get();
}

} // namespace DorozarIvazAvatar
