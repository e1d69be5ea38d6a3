/*
 * Declares a component that takes face weights one at a time through setters and keeps, beside
 * them, references to the avatar provider, the message source and the blinker, two lip processors
 * of its own and a timer handle. The avatar, input and blinker types are only forward declared
 * here, so a source file that calls into them must include their headers itself.
 */
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Timers.h"
#include "Scripts/DorozarIvazAvatar/ILipBlendShapeProcessor.h"
#include "Scripts/DorozarIvazAvatar/ILipSyncProcessorWithVolume.h"
#include "Vrm/BlendShapePreset.h"

#include <memory>

namespace Inputs {
class AvatarNativeMessageEventProvider;
}
namespace Vrm {
class Blinker;
class IBlendShapeProxy;
} // namespace Vrm

namespace DorozarIvazAvatar {

class AvatarComponentProvider;

// Drives the face through the current avatar's blend shape proxy: mouth from volume or vowels,
// eyes from the host and an automatic blinker, and the four exclusive emotions.
class VRMBlendShapeController : public Engine::Component {
public:
    using Component::Component;
    ~VRMBlendShapeController() override;

    void SetMouthOpen(float openRateNormalized);
    void SetLipANormalized(float valueNormalized);
    void SetLipINormalized(float valueNormalized);
    void SetLipUNormalized(float valueNormalized);
    void SetLipENormalized(float valueNormalized);
    void SetLipONormalized(float valueNormalized);
    void SetBlinkLNormalized(float valueNormalized);
    void SetBlinkRNormalized(float valueNormalized);

    void Start() override;
    void Update() override;

private:
    Vrm::IBlendShapeProxy* Proxy() const;
    void StartAutoBlink();
    void StopAutoBlink1Second();
    void RestartAutoBlink();
    // Static, so it cannot reach the component's fields and has only the proxy passed in to work
    // on; the same holds for IsEmoting.
    static void InitEmotion(Vrm::IBlendShapeProxy* vbsp);
    static bool IsEmoting(Vrm::IBlendShapeProxy* vbsp);
    void SetEmote(Vrm::BlendShapePreset emotion, float valueNormalized);

    Engine::Ref<AvatarComponentProvider> avatarComponentProvider;
    Engine::Ref<Inputs::AvatarNativeMessageEventProvider> avatarNativeMessageEventProvider;
    std::unique_ptr<ILipBlendShapeProcessor> lipBlendShapeProcessor;
    std::unique_ptr<ILipSyncProcessorWithVolume> lipSyncProcessorWithVolume;
    Engine::Ref<Vrm::Blinker> _blinker;
    // Members are destroyed in reverse order, so this handle goes before the blinker reference and
    // the lip processors.
    Engine::TimerHandle _disposableBlinkerActivateTask;
};

} // namespace DorozarIvazAvatar
