/*
 * Looks a sampling setting up by linear search and, on a miss, makes a GL sampler, sets its
 * parameters once and stores both. Nothing here removes an entry, so a returned name stays usable
 * as long as the cache does.
 */
#include "Engine/Rendering/Detail/SamplerCache.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

namespace Engine::Detail {

namespace {
GLint Wrap(TextureWrapMode mode) {
    switch (mode) {
    case TextureWrapMode::Repeat: return GL_REPEAT;
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}
} // namespace

GLuint SamplerCache::Get(const SamplerKey& key) {
    for (const auto& [k, sampler] : samplers_)
        if (k == key) return sampler.Name();
    GlObject sampler = GlObject::Make(core_, GlObjectKind::Sampler, true);
    GLuint s = sampler.Name();
    // GL's magnification filter has no mipmap modes, so the mipmap choice below changes only
    // minFilter.
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    switch (key.filter) {
    case FilterMode::Point:
        minFilter = key.mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magFilter = GL_NEAREST;
        break;
    case FilterMode::Bilinear: minFilter = key.mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR; break;
    case FilterMode::Trilinear: minFilter = key.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR; break;
    }
    GL_CALL(glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter));
    GL_CALL(glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magFilter));
    GL_CALL(glSamplerParameteri(s, GL_TEXTURE_WRAP_S, Wrap(key.wrapU)));
    GL_CALL(glSamplerParameteri(s, GL_TEXTURE_WRAP_T, Wrap(key.wrapV)));
    // The request is capped at the device's limit: 16 asked with a limit of 8 sets 8. For 0 or 1
    // the sampler keeps GL's default of 1, no anisotropy.
    if (key.anisotropy > 1 && core_.maxAnisotropy > 0)
        GL_CALL(glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                    std::min(static_cast<float>(key.anisotropy), core_.maxAnisotropy)));
    samplers_.emplace_back(key, std::move(sampler));
    return s;
}

} // namespace Engine::Detail
