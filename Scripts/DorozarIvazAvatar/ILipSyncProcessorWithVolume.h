#pragma once

namespace Vrm {
class IBlendShapeProxy;
}

// Turns one voice volume into the avatar's vowel presets.
class ILipSyncProcessorWithVolume {
public:
    virtual ~ILipSyncProcessorWithVolume() = default;
    virtual void SetVRMLipSyncShapeWithNormalizedVolume(Vrm::IBlendShapeProxy* vbsp, float normalizedVolume) = 0;
};
