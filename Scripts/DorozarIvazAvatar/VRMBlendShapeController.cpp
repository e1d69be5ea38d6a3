/*
 * Drives the avatar's face from host messages: mouth, blinking and emotions. Start subscribes to
 * the message streams, and the handlers write weights to the proxy of the current avatar, doing
 * nothing when there is none. Automatic blinking begins when an avatar is initialized and pauses
 * while an emotion shows or after a left-blink message; a one-second timer, renewed by each
 * further pause, turns it back on. The emotion weights in the proxy are the only record that an
 * emotion is active.
 */
#include "Scripts/DorozarIvazAvatar/VRMBlendShapeController.h"

#include "Engine/Core/Runtime.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/LipBlendShapeInitializer.h"
#include "Scripts/DorozarIvazAvatar/LipBlendShapeProcessorAsIt.h"
#include "Scripts/DorozarIvazAvatar/LipSyncProcessorWithVolumeInTheWayOfOrlet.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"
#include "Vrm/Blinker.h"
#include "Vrm/IBlendShapeProxy.h"

#include <algorithm>

namespace DorozarIvazAvatar {

using Vrm::BlendShapePreset;

VRMBlendShapeController::~VRMBlendShapeController() = default;

// Looked up anew for each use, never stored, because loading another avatar changes the proxy.
// Null when the registry is gone or has no proxy to give.
Vrm::IBlendShapeProxy* VRMBlendShapeController::Proxy() const {
    auto* registry = avatarComponentProvider.Get();
    return registry ? registry->GetVRMBlendShapeProxy() : nullptr;
}

void VRMBlendShapeController::Start() {
    avatarComponentProvider = Engine::Ref(GetComponent<AvatarComponentProvider>());
    if (!avatarComponentProvider) return;
    avatarNativeMessageEventProvider = Engine::Ref(avatarComponentProvider->GetAvatarNativeMessageEventProvider());
    // Both processors must exist before the subscriptions below, since the handlers use them
    // without a null check.
    lipBlendShapeProcessor = std::make_unique<LipBlendShapeProcessorAsIt>();
    lipSyncProcessorWithVolume = std::make_unique<LipSyncProcessorWithVolumeInTheWayOfOrlet>();
    auto* inputs = avatarNativeMessageEventProvider.Get();
    if (!inputs) return;

    const Engine::Object& self = *this;
    inputs->OnReceiveNormalizedVolume().Subscribe(self, [this](float v) { SetMouthOpen(v); });
    inputs->OnReceiveBlendShapeANormalized().Subscribe(self, [this](float v) { SetLipANormalized(v); });
    inputs->OnReceiveBlendShapeINormalized().Subscribe(self, [this](float v) { SetLipINormalized(v); });
    inputs->OnReceiveBlendShapeUNormalized().Subscribe(self, [this](float v) { SetLipUNormalized(v); });
    inputs->OnReceiveBlendShapeENormalized().Subscribe(self, [this](float v) { SetLipENormalized(v); });
    inputs->OnReceiveBlendShapeONormalized().Subscribe(self, [this](float v) { SetLipONormalized(v); });
    inputs->OnReceiveBlendShapeBlinkLNormalized().Subscribe(self, [this](float v) { SetBlinkLNormalized(v); });
    inputs->OnReceiveBlendShapeBlinkLNormalized().Subscribe(self, [this](float) { StopAutoBlink1Second(); });
    inputs->OnReceiveBlendShapeBlinkRNormalized().Subscribe(self, [this](float v) { SetBlinkRNormalized(v); });
    // The blinker needs the avatar's proxy, so it is made when an avatar is ready and not here.
    avatarComponentProvider->OnAvatarInitialized().Subscribe(self, [this] { StartAutoBlink(); });
    inputs->OnReceiveInitEmote().Subscribe(self, [this] { InitEmotion(Proxy()); });
    inputs->OnReceiveBlendShapeJoyNormalized().Subscribe(self, [this](float v) { SetEmote(BlendShapePreset::Joy, v); });
    inputs->OnReceiveBlendShapeFunNormalized().Subscribe(self, [this](float v) { SetEmote(BlendShapePreset::Fun, v); });
    inputs->OnReceiveBlendShapeSorrowNormalized().Subscribe(self,
                                                            [this](float v) { SetEmote(BlendShapePreset::Sorrow, v); });
    inputs->OnReceiveBlendShapeAngryNormalized().Subscribe(self,
                                                           [this](float v) { SetEmote(BlendShapePreset::Angry, v); });
}

void VRMBlendShapeController::Update() {
    // Renews the pause on each update while an emotion shows, so blinking returns about one second
    // after the emotion weights are back at 0.
    if (IsEmoting(Proxy())) StopAutoBlink1Second();
}

void VRMBlendShapeController::SetMouthOpen(float openRateNormalized) {
    auto* proxy = Proxy();
    if (!proxy) return;
    // The volume processor writes only the presets of its own band. After volume 0.9 (E 0.28, A
    // 0.72), volume 0.1 writes just O 0.3; without this reset E and A would keep their old
    // weights.
    LipBlendShapeInitializer::InitializeLipBlendShape(proxy);
    lipSyncProcessorWithVolume->SetVRMLipSyncShapeWithNormalizedVolume(proxy, openRateNormalized);
}

// The proxy goes on unchecked in these five setters because the processor itself ignores a null
// one.
void VRMBlendShapeController::SetLipANormalized(float v) { lipBlendShapeProcessor->SetLipANormalized(Proxy(), v); }
void VRMBlendShapeController::SetLipINormalized(float v) { lipBlendShapeProcessor->SetLipINormalized(Proxy(), v); }
void VRMBlendShapeController::SetLipUNormalized(float v) { lipBlendShapeProcessor->SetLipUNormalized(Proxy(), v); }
void VRMBlendShapeController::SetLipENormalized(float v) { lipBlendShapeProcessor->SetLipENormalized(Proxy(), v); }
void VRMBlendShapeController::SetLipONormalized(float v) { lipBlendShapeProcessor->SetLipONormalized(Proxy(), v); }

void VRMBlendShapeController::SetBlinkLNormalized(float v) {
    auto* proxy = Proxy();
    if (!proxy) return;
    // Clears the two-eye weight so that it does not add to the single-eye weight set next.
    proxy->ImmediatelySetValue(BlendShapePreset::Blink, 0);
    // Caps the weight from above: 1.3 is written as 1.
    proxy->ImmediatelySetValue(BlendShapePreset::Blink_L, std::min(v, 1.0f));
}

void VRMBlendShapeController::SetBlinkRNormalized(float v) {
    auto* proxy = Proxy();
    if (!proxy) return;
    proxy->ImmediatelySetValue(BlendShapePreset::Blink, 0);
    proxy->ImmediatelySetValue(BlendShapePreset::Blink_R, std::min(v, 1.0f));
}

// Turns the blinker off and schedules RestartAutoBlink. Without a blinker no timer is started, so
// the single-eye weights then stay as the host set them.
void VRMBlendShapeController::StopAutoBlink1Second() {
    auto* blinker = _blinker.Get();
    if (!blinker) return;
    blinker->SetEnabled(false);
    // Drops the earlier timer, which would otherwise end the pause too soon: with pauses at 0 s
    // and 0.6 s, blinking resumes at 1.6 s, not at 1 s.
    _disposableBlinkerActivateTask.Cancel();
    // The timer can outlast this component, so it holds a checked reference instead of a bare
    // this.
    Engine::Ref<VRMBlendShapeController> self(this);
    _disposableBlinkerActivateTask = GetRuntime().GetTimers().After(1.0, [self] {
        if (auto* controller = self.Get()) controller->RestartAutoBlink();
    });
}

void VRMBlendShapeController::RestartAutoBlink() {
    if (auto* blinker = _blinker.Get()) blinker->SetEnabled(true);
    // Releases the single-eye weights from the host, so an eye it left closed opens again when
    // automatic blinking takes over.
    if (auto* proxy = Proxy()) {
        proxy->ImmediatelySetValue(BlendShapePreset::Blink_L, 0);
        proxy->ImmediatelySetValue(BlendShapePreset::Blink_R, 0);
    }
}

void VRMBlendShapeController::StartAutoBlink() {
    // The old blinker is bound to the previous avatar's proxy; removing it first keeps a single
    // blinker on the owner when avatars are replaced.
    if (auto* old = _blinker.Get()) GetRuntime().DestroyImmediate(*old);
    auto& blinker = Owner().AddComponent<Vrm::Blinker>();
    blinker.Bind(avatarComponentProvider->GetVRMBlendShapeProxy());
    _blinker = Engine::Ref(blinker);
}

// Returns the face to fully neutral. SetEmote relies on this to remove the previous emotion.
void VRMBlendShapeController::InitEmotion(Vrm::IBlendShapeProxy* vbsp) {
    if (!vbsp) return;
    vbsp->ImmediatelySetValue(BlendShapePreset::Neutral, 1);
    vbsp->ImmediatelySetValue(BlendShapePreset::Joy, 0);
    vbsp->ImmediatelySetValue(BlendShapePreset::Fun, 0);
    vbsp->ImmediatelySetValue(BlendShapePreset::Sorrow, 0);
    vbsp->ImmediatelySetValue(BlendShapePreset::Angry, 0);
}

// Neutral does not count as an emotion, so the state InitEmotion leaves gives false. Any nonzero
// weight counts, however small.
bool VRMBlendShapeController::IsEmoting(Vrm::IBlendShapeProxy* vbsp) {
    if (!vbsp) return false;
    for (auto preset :
         {BlendShapePreset::Joy, BlendShapePreset::Fun, BlendShapePreset::Sorrow, BlendShapePreset::Angry})
        if (vbsp->GetValue(preset) != 0) return true;
    return false;
}

void VRMBlendShapeController::SetEmote(BlendShapePreset emotion, float v) {
    // Turns away presets outside the emotion group before anything is reset, so a wrong one leaves
    // the current emotion in place.
    if (emotion != BlendShapePreset::Joy && emotion != BlendShapePreset::Angry && emotion != BlendShapePreset::Sorrow &&
        emotion != BlendShapePreset::Fun)
        return;
    auto* proxy = Proxy();
    // Clears the other emotions so that they do not mix: Joy at 0.7 followed by Angry at 0.4 ends
    // with Joy 0, Angry 0.4 and Neutral 0.6. A null proxy is accepted here, so the check can
    // follow.
    InitEmotion(proxy);
    if (!proxy) return;
    proxy->ImmediatelySetValue(emotion, v);
    // Neutral takes the remainder, so the two weights sum to 1; an emotion sent with 0 gives
    // Neutral 1 and lets blinking resume.
    proxy->ImmediatelySetValue(BlendShapePreset::Neutral, 1 - v);
}

} // namespace DorozarIvazAvatar
