#pragma once

#include "Vrm/BlendShapePreset.h"

namespace Vrm {

// The avatar's expression interface. Stage code takes it as a pointer; nullptr means no avatar.
class IBlendShapeProxy {
public:
    virtual ~IBlendShapeProxy() = default;
    // Applies the weight to the meshes and materials at once; the weight is not clamped.
    virtual void ImmediatelySetValue(BlendShapePreset preset, float value) = 0;
    // The weight last set for the preset, 0 if never set.
    virtual float GetValue(BlendShapePreset preset) const = 0;
};

} // namespace Vrm
