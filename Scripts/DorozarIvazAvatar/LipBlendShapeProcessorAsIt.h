#pragma once

#include "Scripts/DorozarIvazAvatar/ILipBlendShapeProcessor.h"

namespace DorozarIvazAvatar {

// Each vowel on its own: the weight, clamped to 0..1, goes to its preset; the others stay.
class LipBlendShapeProcessorAsIt : public ILipBlendShapeProcessor {
public:
    void SetLipANormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipINormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipUNormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipENormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
    void SetLipONormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) override;
};

} // namespace DorozarIvazAvatar
