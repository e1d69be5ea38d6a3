/*
 * Resets the vowel presets to a closed mouth, so that the exclusive lip processor and the
 * controller's volume path can write new weights without leftovers from earlier ones.
 */
#include "Scripts/DorozarIvazAvatar/LipBlendShapeInitializer.h"

#include "Vrm/IBlendShapeProxy.h"

namespace DorozarIvazAvatar {

void LipBlendShapeInitializer::InitializeLipBlendShape(Vrm::IBlendShapeProxy* vbsp) {
    if (!vbsp) return;
    using Vrm::BlendShapePreset;
    vbsp->ImmediatelySetValue(BlendShapePreset::A, 0.0f);
    vbsp->ImmediatelySetValue(BlendShapePreset::I, 0.0f);
    vbsp->ImmediatelySetValue(BlendShapePreset::U, 0.0f);
    vbsp->ImmediatelySetValue(BlendShapePreset::E, 0.0f);
    vbsp->ImmediatelySetValue(BlendShapePreset::O, 0.0f);
}

} // namespace DorozarIvazAvatar
