/*
 * Plain records that tie a texture to its image and to the filtering and wrapping used when
 * sampling it.
 */
#pragma once

#include <string>

namespace Vrm {

enum class TextureFilter {
    Nearest,
    Linear,
    NearestMipmapNearest,
    LinearMipmapNearest,
    NearestMipmapLinear,
    LinearMipmapLinear,
};

enum class TextureWrap { Repeat, ClampToEdge, MirroredRepeat };

struct VrmSampler {
    // Magnification uses no mip levels, so only Nearest and Linear are meaningful here, though the
    // type admits the others.
    TextureFilter magFilter = TextureFilter::Linear;
    TextureFilter minFilter = TextureFilter::LinearMipmapLinear;
    TextureWrap wrapS = TextureWrap::Repeat;
    TextureWrap wrapT = TextureWrap::Repeat;
};

struct VrmTexture {
    std::string name;
    int image = -1; // index into VrmDocument::images; -1 when the texture has no usable source
    VrmSampler sampler;
};

} // namespace Vrm
