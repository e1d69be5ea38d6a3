/*
 * Shows one vowel at a time by passing each setter to a helper that resets the mouth through
 * LipBlendShapeInitializer and then writes the one limited weight.
 */
#include "Scripts/DorozarIvazAvatar/LipBlendShapeProcessorExclusive.h"

#include "Scripts/DorozarIvazAvatar/LipBlendShapeInitializer.h"
#include "Vrm/IBlendShapeProxy.h"

#include <algorithm>

namespace DorozarIvazAvatar {

namespace {
void SetOnly(Vrm::IBlendShapeProxy* vbsp, Vrm::BlendShapePreset preset, float value) {
    // The reset accepts a null proxy by itself, but the write after it does not.
    if (!vbsp) return;
    LipBlendShapeInitializer::InitializeLipBlendShape(vbsp);
    vbsp->ImmediatelySetValue(preset, std::clamp(value, 0.0f, 1.0f));
}
} // namespace

void LipBlendShapeProcessorExclusive::SetLipANormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetOnly(vbsp, Vrm::BlendShapePreset::A, normalizedValue);
}
void LipBlendShapeProcessorExclusive::SetLipINormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetOnly(vbsp, Vrm::BlendShapePreset::I, normalizedValue);
}
void LipBlendShapeProcessorExclusive::SetLipUNormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetOnly(vbsp, Vrm::BlendShapePreset::U, normalizedValue);
}
void LipBlendShapeProcessorExclusive::SetLipENormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetOnly(vbsp, Vrm::BlendShapePreset::E, normalizedValue);
}
void LipBlendShapeProcessorExclusive::SetLipONormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) {
    SetOnly(vbsp, Vrm::BlendShapePreset::O, normalizedValue);
}

} // namespace DorozarIvazAvatar
