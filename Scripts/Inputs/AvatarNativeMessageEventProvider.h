#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"
#include "Engine/Reactive/EventStream.h"
#include "Engine/Reactive/ValueStream.h"
#include "Scripts/DorozarIvazAvatar/Motions.h"
#include "Scripts/DorozarIvazAvatar/WaitMotions.h"

#include <string>

namespace Inputs {

// The stage's entry for the avatar signals the host streams in. Each host message is parsed
// and republished on a stream; consumers subscribe through the properties and never see text.
class AvatarNativeMessageEventProvider : public Engine::Component {
public:
    using Component::Component;

    const Engine::MessageTable* Messages() const override;

    // Host messages. Number texts use the device culture's separators; text that is no number,
    // or no motion name, is ignored without a log.
    void ReceivePhysicalHeadRotation(const std::string& quaternionJson);
    void ReceiveNormalizedVolume(const std::string& volumeNormalizedString);
    void ReceiveBlendShapeANormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeINormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeUNormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeENormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeONormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeBlinkLNormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeBlinkRNormalized(const std::string& valueNormalizedString);
    void InitEmote();
    void ReceiveBlendShapeJoyNormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeFunNormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeSorrowNormalized(const std::string& valueNormalizedString);
    void ReceiveBlendShapeAngryNormalized(const std::string& valueNormalizedString);
    void PlayMotion(const std::string& motionName);
    void SetWaitMotion(const std::string& motionName);

    // The held head rotation, pushed once every frame (also when unchanged) after the pose of
    // the frame has been animated, so the rotators that listen work on that pose.
    Engine::Observable<Engine::Quaternion> OnReceivePhysicalHeadRotation() {
        return _onReceivePhysicalHeadRotationSubject.AsObservable();
    }
    // Notifies only when the volume changed.
    Engine::Observable<float> OnReceiveNormalizedVolume() { return _normalizedVolume.AsObservable(); }
    // The weights below notify on every message, also a repeated equal value.
    Engine::Observable<float> OnReceiveBlendShapeANormalized() { return _blendShapeANormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeINormalized() { return _blendShapeINormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeUNormalized() { return _blendShapeUNormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeENormalized() { return _blendShapeENormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeONormalized() { return _blendShapeONormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeBlinkLNormalized() {
        return _blendShapeBlinkLNormalized.AsObservable();
    }
    Engine::Observable<float> OnReceiveBlendShapeBlinkRNormalized() {
        return _blendShapeBlinkRNormalized.AsObservable();
    }
    Engine::Observable<void> OnReceiveInitEmote() { return _initEmoteSubject.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeJoyNormalized() { return _blendShapeJoyNormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeFunNormalized() { return _blendShapeFunNormalized.AsObservable(); }
    Engine::Observable<float> OnReceiveBlendShapeSorrowNormalized() {
        return _blendShapeSorrowNormalized.AsObservable();
    }
    Engine::Observable<float> OnReceiveBlendShapeAngryNormalized() { return _blendShapeAngryNormalized.AsObservable(); }
    Engine::Observable<DorozarIvazAvatar::Motions> OnPlayMotion() { return _motionSubject.AsObservable(); }
    Engine::Observable<DorozarIvazAvatar::WaitMotions> OnSetWaitMotion() { return _waitMotionSubject.AsObservable(); }

    void LateUpdate() override;

private:
    Engine::Quaternion physicalHeadRotation = Engine::IdentityQuaternion();
    Engine::EventStream<Engine::Quaternion> _onReceivePhysicalHeadRotationSubject;
    Engine::ValueStream<float> _normalizedVolume;
    Engine::ValueStream<float> _blendShapeANormalized;
    Engine::ValueStream<float> _blendShapeINormalized;
    Engine::ValueStream<float> _blendShapeUNormalized;
    Engine::ValueStream<float> _blendShapeENormalized;
    Engine::ValueStream<float> _blendShapeONormalized;
    Engine::ValueStream<float> _blendShapeBlinkLNormalized;
    Engine::ValueStream<float> _blendShapeBlinkRNormalized;
    Engine::EventStream<> _initEmoteSubject;
    Engine::ValueStream<float> _blendShapeJoyNormalized;
    Engine::ValueStream<float> _blendShapeFunNormalized;
    Engine::ValueStream<float> _blendShapeSorrowNormalized;
    Engine::ValueStream<float> _blendShapeAngryNormalized;
    Engine::EventStream<DorozarIvazAvatar::Motions> _motionSubject;
    Engine::EventStream<DorozarIvazAvatar::WaitMotions> _waitMotionSubject;
};

} // namespace Inputs
