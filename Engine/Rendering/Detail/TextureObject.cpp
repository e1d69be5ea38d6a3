#include "Engine/Rendering/Detail/TextureObject.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

#include <algorithm>

namespace Engine::Detail {

TextureObject::TextureObject(DeviceCore& core, int width, int height, bool srgb)
    : texture_(GlObject::Make(core, GlObjectKind::Texture)), width_(width), height_(height), srgb_(srgb) {
    core.state.EnsureBaseline();
    core.state.BindTexture(UnitUpload, texture_.Name());
}

std::unique_ptr<TextureObject> TextureObject::MakeFilled(DeviceCore& core, int width, int height, int levels, bool srgb,
                                                         const std::uint8_t* rgba) {
    std::unique_ptr<TextureObject> t(new TextureObject(core, width, height, srgb));
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, levels, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height));
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
    if (levels > 1) GL_CALL(glGenerateMipmap(GL_TEXTURE_2D));
    // Samplers decide filtering when the renderer draws; these serve whoever else samples it.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    return t;
}

std::unique_ptr<TextureObject> TextureObject::MakeEmpty(DeviceCore& core, int width, int height, int levels,
                                                        bool srgb) {
    std::unique_ptr<TextureObject> t(new TextureObject(core, width, height, srgb));
    t->levelMade_.assign(static_cast<std::size_t>(levels), false);
    // Mutable storage, so that each level is allocated on its own; the chain ends at `levels`.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    return t;
}

void TextureObject::Write(DeviceCore& core, int level, int y, int rows, const std::uint8_t* rgba) {
    const int w = std::max(1, width_ >> level), h = std::max(1, height_ >> level);
    core.state.EnsureBaseline();
    core.state.BindTexture(UnitUpload, texture_.Name());
    if (!levelMade_.empty() && !levelMade_[static_cast<std::size_t>(level)]) {
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, level, srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr));
        levelMade_[static_cast<std::size_t>(level)] = true;
    }
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, level, 0, y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
}

} // namespace Engine::Detail
