#pragma once

#include "Scripts/DorozarIvazAvatar/ILipSyncProcessorWithVolume.h"

namespace DorozarIvazAvatar {

// A three-band cross-fade over O, E and A: low volumes round the mouth, loud ones open it.
// Neither the volume nor the weights are clamped.
class LipSyncProcessorWithVolumeInTheWayOfOrlet : public ILipSyncProcessorWithVolume {
public:
    void SetVRMLipSyncShapeWithNormalizedVolume(Vrm::IBlendShapeProxy* vbsp, float normalizedVolume) override;
    // Sets A, I, U, E, O to 0, in this order.
    void InitializeMouthBlendShape(Vrm::IBlendShapeProxy* vbsp);
};

} // namespace DorozarIvazAvatar
