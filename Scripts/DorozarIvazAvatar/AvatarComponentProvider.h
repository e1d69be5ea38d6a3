#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Reactive/EventStream.h"

#include <vector>

namespace Engine {
class Animator;
class SkinnedMeshRenderer;
} // namespace Engine
namespace Inputs {
class AvatarNativeMessageEventProvider;
}
namespace Vrm {
class IBlendShapeProxy;
}

namespace DorozarIvazAvatar {

// The registry of the current avatar: its root and the parts the controllers drive.
// A destroyed avatar counts as absent through the Refs; the fields are not cleared.
class AvatarComponentProvider : public Engine::Component {
public:
    using Component::Component;

    Engine::Observable<void> OnAvatarInitialized() { return _onAvatarInitializedSubject.AsObservable(); }

    // Destroys the registered avatar, registers `avatar` and announces it.
    void SetAvatar(Engine::SceneObject& avatar);
    void DestroyAvatar();

    Engine::Animator* GetAvatarAnimator() const;
    Engine::SceneObject* GetAvatarSecondory() const;
    Vrm::IBlendShapeProxy* GetVRMBlendShapeProxy() const;
    // Skinned mesh renderers of the avatar's active objects.
    std::vector<Engine::SkinnedMeshRenderer*> GetAvatarSkinedMeshRenderers() const;
    Inputs::AvatarNativeMessageEventProvider* GetAvatarNativeMessageEventProvider() const;

    Engine::SceneObject* Avatar() const { return _avatar.Get(); }

    void Deserialize(const Engine::SceneSettings& settings) override;

private:
    void InitializeAvatar(Engine::SceneObject& avatar);
    void InitializeComponent();

    Engine::Ref<Engine::SceneObject> _avatar;
    Engine::Ref<Engine::Animator> _animator;
    Engine::Ref<Engine::SceneObject> _secondary;
    Engine::Ref<Engine::Component> _vrmBlendShapeProxy;
    Vrm::IBlendShapeProxy* _vrmBlendShapeProxyInterface = nullptr; // the same object; valid while the Ref is
    Engine::Ref<Inputs::AvatarNativeMessageEventProvider> _avatarNativeMessageEventProvider;
    Engine::EventStream<> _onAvatarInitializedSubject;
};

} // namespace DorozarIvazAvatar
