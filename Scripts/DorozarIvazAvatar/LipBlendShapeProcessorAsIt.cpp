/*
 * Sends each vowel setter through one helper that checks the proxy and limits the weight, so the
 * five methods differ only in the preset they pass. Vowels set one after another therefore mix: A
 * at 0.5 followed by O at 0.3 leaves both on the face.
 */
#include "Scripts/DorozarIvazAvatar/LipBlendShapeProcessorAsIt.h"

#include "Vrm/IBlendShapeProxy.h"

#include <algorithm>

namespace DorozarIvazAvatar {

namespace {
void SetClamped(Vrm::IBlendShapeProxy* vbsp, Vrm::BlendShapePreset preset, float value) {
    if (!vbsp) return;
    // A weight of 1.4 is written as 1 and one of -0.2 as 0, so callers need not limit it first.
    vbsp->ImmediatelySetValue(preset, std::clamp(value, 0.0f, 1.0f));
}
} // namespace

void LipBlendShapeProcessorAsIt::SetLipANormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetClamped(vbsp, Vrm::BlendShapePreset::A, normalizedValue);
}
void LipBlendShapeProcessorAsIt::SetLipINormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetClamped(vbsp, Vrm::BlendShapePreset::I, normalizedValue);
}
void LipBlendShapeProcessorAsIt::SetLipUNormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetClamped(vbsp, Vrm::BlendShapePreset::U, normalizedValue);
}
void LipBlendShapeProcessorAsIt::SetLipENormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetClamped(vbsp, Vrm::BlendShapePreset::E, normalizedValue);
}
void LipBlendShapeProcessorAsIt::SetLipONormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetClamped(vbsp, Vrm::BlendShapePreset::O, normalizedValue);
}

} // namespace DorozarIvazAvatar
