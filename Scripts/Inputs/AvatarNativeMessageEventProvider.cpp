/*
 * Receives the host's text messages by name, converts them and republishes the results on streams.
 * The message table ties names to handlers; weights go through the culture-aware float parser into
 * value streams, and motion names through the enum parser into event streams. Head rotation takes
 * another path: its handler only stores the value, and LateUpdate pushes it.
 */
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
void SetIfChanged(Engine::ValueStream<float>& stream, const std::string& text, Engine::Runtime& runtime) {
    // A text that does not parse leaves the stream with its previous value and notifies nobody.
    // The culture is looked up for each message, so a changed format applies from the next one.
    if (auto value = CultureFloatParser::Parse(text, runtime)) stream.Set(*value);
}

void SetAndNotify(Engine::ValueStream<float>& stream, const std::string& text, Engine::Runtime& runtime) {
    // Two messages of "0" in a row therefore notify twice, where the volume path would notify
    // once.
    if (auto value = CultureFloatParser::Parse(text, runtime)) stream.SetAndForceNotify(*value);
}

} // namespace

const Engine::MessageTable* AvatarNativeMessageEventProvider::Messages() const {
    using P = AvatarNativeMessageEventProvider;
    using Engine::MessageTable;
    // Built once, on the first call, and shared by every instance: the entries are made from
    // member pointers, not from an object. The strings are the words the host sends, so renaming a
    // method must leave its string alone, and a new handler needs its own entry to be reachable
    // through this table.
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
    // The parsed number is handed on without clamping, here and in the weight handlers below, so
    // "1.5" is passed on as 1.5.
    SetIfChanged(_normalizedVolume, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeANormalized(const std::string& text) {
    SetAndNotify(_blendShapeANormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeINormalized(const std::string& text) {
    SetAndNotify(_blendShapeINormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeUNormalized(const std::string& text) {
    SetAndNotify(_blendShapeUNormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeENormalized(const std::string& text) {
    SetAndNotify(_blendShapeENormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeONormalized(const std::string& text) {
    SetAndNotify(_blendShapeONormalized, text, GetRuntime());
}
// Left and right eye have separate streams, so a message for one does not notify listeners of the
// other.
void AvatarNativeMessageEventProvider::ReceiveBlendShapeBlinkLNormalized(const std::string& text) {
    SetAndNotify(_blendShapeBlinkLNormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeBlinkRNormalized(const std::string& text) {
    SetAndNotify(_blendShapeBlinkRNormalized, text, GetRuntime());
}
// Carries no value, so there is nothing to parse or compare and each message is pushed.
void AvatarNativeMessageEventProvider::InitEmote() { _initEmoteSubject.Push(); }
// Sets this emotion's stream only. The other three keep their last values, so keeping emotions
// exclusive is left to the subscribers.
void AvatarNativeMessageEventProvider::ReceiveBlendShapeJoyNormalized(const std::string& text) {
    SetAndNotify(_blendShapeJoyNormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeFunNormalized(const std::string& text) {
    SetAndNotify(_blendShapeFunNormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeSorrowNormalized(const std::string& text) {
    SetAndNotify(_blendShapeSorrowNormalized, text, GetRuntime());
}
void AvatarNativeMessageEventProvider::ReceiveBlendShapeAngryNormalized(const std::string& text) {
    SetAndNotify(_blendShapeAngryNormalized, text, GetRuntime());
}

void AvatarNativeMessageEventProvider::PlayMotion(const std::string& motionName) {
    // The initial value is only a placeholder for TryParse to fill; it is pushed only when parsing
    // succeeds. Sending the same motion again pushes it again.
    DorozarIvazAvatar::Motions motion{};
    if (SafeEnumParser::TryParse(motionName, motion)) _motionSubject.Push(motion);
}

void AvatarNativeMessageEventProvider::SetWaitMotion(const std::string& motionName) {
    DorozarIvazAvatar::WaitMotions motion{};
    // A member's number works as well as its name: "POSE05" and "4" both push POSE05. Matching is
    // exact, so "pose05" is dropped, and so is "10", which is no listed member.
    if (SafeEnumParser::TryParse(motionName, motion)) _waitMotionSubject.Push(motion);
}

void AvatarNativeMessageEventProvider::LateUpdate() {
    // Several rotations arriving between two pushes collapse into the last one, and until the
    // first arrives the identity rotation is pushed. Pushing from the handler instead would tie
    // listeners to message timing rather than to the frame.
    _onReceivePhysicalHeadRotationSubject.Push(physicalHeadRotation);
}

} // namespace Inputs
