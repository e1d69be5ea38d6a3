#pragma once

#include "Engine/Rendering/Detail/SamplerCache.h"
#include "Engine/Rendering/Texture.h"

namespace Engine::Detail {

struct DeviceCore;

// What the quality level asks of this frame's drawing.
struct FrameSettings {
    int msaaSamples = 1;
    bool outlines = true;
    FilterMode maxFilter = FilterMode::Trilinear;
    bool anisotropic = false;
    float time = 0.0f; // the stage clock, for animated materials
};

// Binds the texture (white when absent or destroyed) and a sampler for its settings, capped
// by the frame's quality.
void BindTexture(DeviceCore& core, int unit, const Texture* texture, const FrameSettings& settings);

} // namespace Engine::Detail
