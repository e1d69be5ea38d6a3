#pragma once

#include "Scripts/DorozarIvazAvatar/ILipBlendShapeProcessor.h"

namespace DorozarIvazAvatar {

// Only the last vowel received shows: all five are cleared, then the clamped weight is set.
class LipBlendShapeProcessorExclusive : public ILipBlendShapeProcessor {
public:
    void SetLipANormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipINormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipUNormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipENormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipONormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
};

} // namespace DorozarIvazAvatar
