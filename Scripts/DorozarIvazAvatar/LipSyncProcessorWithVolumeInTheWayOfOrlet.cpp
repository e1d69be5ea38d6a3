#include "Scripts/DorozarIvazAvatar/LipSyncProcessorWithVolumeInTheWayOfOrlet.h"

#include "Scripts/DorozarIvazAvatar/LipBlendShapeInitializer.h"
#include "Vrm/IBlendShapeProxy.h"

namespace DorozarIvazAvatar {

namespace {
// Single precision on purpose: the band edges must meet the same float inputs the host sends.
constexpr float lowBandEnd = 0.33f;
constexpr float middleBandEnd = 0.66f;
constexpr float slope = 3.0f;
} // namespace

void LipSyncProcessorWithVolumeInTheWayOfOrlet::SetVRMLipSyncShapeWithNormalizedVolume(Vrm::IBlendShapeProxy* vbsp,
                                                                                       float normalizedVolume) {
    // Callers check for the avatar first; a missing proxy still must not bring the stage down.
    if (!vbsp) return;
    using Vrm::BlendShapePreset;
    const float v = normalizedVolume;
    if (v < lowBandEnd) {
        vbsp->ImmediatelySetValue(BlendShapePreset::O, slope * v);
    } else if (v < middleBandEnd) {
        const float t = slope * (v - lowBandEnd);
        vbsp->ImmediatelySetValue(BlendShapePreset::O, 1.0f - t);
        vbsp->ImmediatelySetValue(BlendShapePreset::E, t);
    } else {
        const float t = slope * (v - middleBandEnd);
        vbsp->ImmediatelySetValue(BlendShapePreset::E, 1.0f - t);
        vbsp->ImmediatelySetValue(BlendShapePreset::A, t);
    }
}

void LipSyncProcessorWithVolumeInTheWayOfOrlet::InitializeMouthBlendShape(Vrm::IBlendShapeProxy* vbsp) {
    LipBlendShapeInitializer::InitializeLipBlendShape(vbsp);
}

} // namespace DorozarIvazAvatar
