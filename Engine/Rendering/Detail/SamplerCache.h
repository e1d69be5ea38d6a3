#pragma once

#include "Engine/Rendering/Detail/GlObject.h"
#include "Engine/Rendering/Texture.h"

#include <vector>

namespace Engine::Detail {

struct DeviceCore;

struct SamplerKey {
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrapU = TextureWrapMode::Repeat;
    TextureWrapMode wrapV = TextureWrapMode::Repeat;
    bool mipmaps = false;
    int anisotropy = 0; // 0 off
    bool operator==(const SamplerKey&) const = default;
};

// One GL sampler object per distinct sampling setting, made on first use.
class SamplerCache {
public:
    explicit SamplerCache(DeviceCore& core) : core_(core) {}
    GLuint Get(const SamplerKey& key);

private:
    DeviceCore& core_;
    std::vector<std::pair<SamplerKey, GlObject>> samplers_;
};

} // namespace Engine::Detail
