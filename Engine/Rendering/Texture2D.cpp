#include "Engine/Rendering/Texture2D.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace Engine {

Texture2D::Texture2D(int width, int height, std::span<const std::uint8_t> rgba, const TextureOptions& options) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range");
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("texture pixels are fewer than " + std::to_string(width) + "x" +
                                    std::to_string(height) + " RGBA");
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) throw GraphicsDeviceError("no graphics device is current to make a texture on");

    width_ = width;
    height_ = height;
    mipmaps_ = options.mipmaps;
    filter_ = options.filter;
    wrapU_ = wrapV_ = options.wrap;
    anisoLevel_ = options.anisoLevel;
    srgb_ = options.srgb;

    texture_ = std::make_unique<Detail::GlObject>(Detail::GlObject::Make(*core, GlObjectKind::Texture));
    core->state.EnsureBaseline();
    core->state.BindTexture(0, texture_->Name());
    int levels = options.mipmaps ? std::bit_width(static_cast<unsigned>(std::max(width, height))) : 1;
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, levels, srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height));
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
    if (levels > 1) GL_CALL(glGenerateMipmap(GL_TEXTURE_2D));
    // Samplers decide filtering when the renderer draws; these serve whoever else samples it.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
}

Texture2D::~Texture2D() = default;

std::uint32_t Texture2D::GlName() const { return texture_ ? texture_->Name() : 0; }

void Texture2D::Destroy() {
    if (texture_) texture_->Reset();
}

} // namespace Engine
