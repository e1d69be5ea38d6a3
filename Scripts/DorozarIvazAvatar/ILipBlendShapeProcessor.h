#pragma once

namespace Vrm {
class IBlendShapeProxy;
}

namespace DorozarIvazAvatar {

// Turns one vowel weight into the avatar's vowel presets. The proxy may be absent (nullptr).
class ILipBlendShapeProcessor {
public:
    virtual ~ILipBlendShapeProcessor() = default;
    virtual void SetLipANormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) = 0;
    virtual void SetLipINormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) = 0;
    virtual void SetLipUNormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) = 0;
    virtual void SetLipENormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) = 0;
    virtual void SetLipONormalized(Vrm::IBlendShapeProxy* vbsp, float normalizedValue) = 0;
};

} // namespace DorozarIvazAvatar
