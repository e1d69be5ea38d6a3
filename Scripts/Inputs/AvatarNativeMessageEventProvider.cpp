#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include "Engine/Core/MessageTable.h"
#include "Engine/Json/JsonMapper.h"
#include "Scripts/Infrastructure/CultureFloatParser.h"
#include "Scripts/Infrastructure/SafeEnumParser.h"
#include "Scripts/SerializableData/SerializableQuaternion.h"

namespace Inputs {

namespace {

// Equal volumes are not repeated to the mouth; every other weight is, since a repeat is the
// host saying "still this value".
void SetIfChanged(Engine::ValueStream<float>& stream, const std::string& text) {
    if (auto value = CultureFloatParser::Parse(text)) stream.Set(*value);
}

void SetAndNotify(Engine::ValueStream<float>& stream, const std::string& text) {
    if (auto value = CultureFloatParser::Parse(text)) stream.SetAndForceNotify(*value);
}

} // namespace

const Engine::MessageTable* AvatarNativeMessageEventProvider::Messages() const {
    using P = AvatarNativeMessageEventProvider;
    using Engine::MessageTable;
    static const MessageTable table{
        MessageTable::Method("ReceivePhysicalHeadRotation", &P::ReceivePhysicalHeadRotation),
        MessageTable::Method("ReceiveNormalizedVolume", &P::ReceiveNormalizedVolume),
        MessageTable::Method("ReceiveBlendShapeANormalized", &P::ReceiveBlendShapeANormalized),
        MessageTable::Method("ReceiveBlendShapeINormalized", &P::ReceiveBlendShapeINormalized),
        MessageTable::Method("ReceiveBlendShapeUNormalized", &P::ReceiveBlendShapeUNormalized),
        MessageTable::Method("ReceiveBlendShapeENormalized", &P::ReceiveBlendShapeENormalized),
        MessageTable::Method("ReceiveBlendShapeONormalized", &P::ReceiveBlendShapeONormalized),
        MessageTable::Method("ReceiveBlendShapeBlinkLNormalized", &P::ReceiveBlendShapeBlinkLNormalized),
        MessageTable::Method("ReceiveBlendShapeBlinkRNormalized", &P::ReceiveBlendShapeBlinkRNormalized),
        MessageTable::Method("InitEmote", &P::InitEmote),
        MessageTable::Method("ReceiveBlendShapeJoyNormalized", &P::ReceiveBlendShapeJoyNormalized),
        MessageTable::Method("ReceiveBlendShapeFunNormalized", &P::ReceiveBlendShapeFunNormalized),
        MessageTable::Method("ReceiveBlendShapeSorrowNormalized", &P::ReceiveBlendShapeSorrowNormalized),
        MessageTable::Method("ReceiveBlendShapeAngryNormalized", &P::ReceiveBlendShapeAngryNormalized),
        MessageTable::Method("PlayMotion", &P::PlayMotion),
        MessageTable::Method("SetWaitMotion", &P::SetWaitMotion),
    };
    return &table;
}

void AvatarNativeMessageEventProvider::ReceivePhysicalHeadRotation(const std::string& quaternionJson) {
    // Text that is not JSON throws; the dispatcher logs it and the held rotation stays.
    const auto q = Engine::JsonMapper::FromJson<SerializableData::SerializableQuaternion>(quaternionJson);
    // Held as sent, neither normalised nor checked: the host owns its sensor's values.
    physicalHeadRotation = Engine::Quat(q.x, q.y, q.z, q.w);
}

void AvatarNativeMessageEventProvider::ReceiveNormalizedVolume(const std::string& text) {
    SetIfChanged(_normalizedVolume, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeANormalized(const std::string& text) {
    SetAndNotify(_blendShapeANormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeINormalized(const std::string& text) {
    SetAndNotify(_blendShapeINormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeUNormalized(const std::string& text) {
    SetAndNotify(_blendShapeUNormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeENormalized(const std::string& text) {
    SetAndNotify(_blendShapeENormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeONormalized(const std::string& text) {
    SetAndNotify(_blendShapeONormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeBlinkLNormalized(const std::string& text) {
    SetAndNotify(_blendShapeBlinkLNormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeBlinkRNormalized(const std::string& text) {
    SetAndNotify(_blendShapeBlinkRNormalized, text);
}
void AvatarNativeMessageEventProvider::InitEmote() { _initEmoteSubject.Push(); }
void AvatarNativeMessageEventProvider::ReceiveBlendShapeJoyNormalized(const std::string& text) {
    SetAndNotify(_blendShapeJoyNormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeFunNormalized(const std::string& text) {
    SetAndNotify(_blendShapeFunNormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeSorrowNormalized(const std::string& text) {
    SetAndNotify(_blendShapeSorrowNormalized, text);
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeAngryNormalized(const std::string& text) {
    SetAndNotify(_blendShapeAngryNormalized, text);
}

void AvatarNativeMessageEventProvider::PlayMotion(const std::string& motionName) {
    DorozarIvazAvatar::Motions motion{};
    if (SafeEnumParser::TryParse(motionName, motion)) _motionSubject.Push(motion);
}

void AvatarNativeMessageEventProvider::SetWaitMotion(const std::string& motionName) {
    DorozarIvazAvatar::WaitMotions motion{};
    if (SafeEnumParser::TryParse(motionName, motion)) _waitMotionSubject.Push(motion);
}

void AvatarNativeMessageEventProvider::LateUpdate() {
    _onReceivePhysicalHeadRotationSubject.Push(physicalHeadRotation);
}

} // namespace Inputs
