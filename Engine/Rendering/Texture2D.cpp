#include "Engine/Rendering/Texture2D.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace Engine {

namespace {
void CheckSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range");
}
} // namespace

int Texture2D::MipLevelCount(int width, int height) {
    return std::bit_width(static_cast<unsigned>(std::max(width, height)));
}

void Texture2D::Begin(int width, int height, const TextureOptions& options) {
    CheckSize(width, height);
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) throw GraphicsDeviceError("no graphics device is current to make a texture on");

    width_ = width;
    height_ = height;
    mipmaps_ = options.mipmaps;
    filter_ = options.filter;
    wrapU_ = wrapV_ = options.wrap;
    anisoLevel_ = options.anisoLevel;
    srgb_ = options.srgb;
    levels_ = options.mipmaps ? MipLevelCount(width, height) : 1;

    texture_ = std::make_unique<Detail::GlObject>(Detail::GlObject::Make(*core, GlObjectKind::Texture));
    core->state.EnsureBaseline();
    core->state.BindTexture(Detail::UnitUpload, texture_->Name());
}

Texture2D::Texture2D(int width, int height, std::span<const std::uint8_t> rgba, const TextureOptions& options) {
    CheckSize(width, height);
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("texture pixels are fewer than " + std::to_string(width) + "x" +
                                    std::to_string(height) + " RGBA");
    Begin(width, height, options);
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, levels_, srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height));
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
    if (levels_ > 1) GL_CALL(glGenerateMipmap(GL_TEXTURE_2D));
    // Samplers decide filtering when the renderer draws; these serve whoever else samples it.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels_ > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
}

Texture2D::Texture2D(int width, int height, const TextureOptions& options) {
    Begin(width, height, options);
    levelMade_.assign(static_cast<std::size_t>(levels_), false);
    // Mutable storage, so that each level is allocated on its own; the chain ends at levels_.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels_ - 1));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels_ > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
}

void Texture2D::SetPixels(int level, int y, int rows, std::span<const std::uint8_t> rgba) {
    if (level < 0 || level >= levels_)
        throw std::invalid_argument("mip level " + std::to_string(level) + " is out of range (" +
                                    std::to_string(levels_) + " levels)");
    const int w = std::max(1, width_ >> level), h = std::max(1, height_ >> level);
    if (y < 0 || rows < 0 || y + rows > h)
        throw std::invalid_argument("rows " + std::to_string(y) + "+" + std::to_string(rows) +
                                    " lie outside mip level " + std::to_string(level) + " (" + std::to_string(h) +
                                    " rows)");
    if (rgba.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(rows) * 4)
        throw std::invalid_argument("texture pixels are fewer than " + std::to_string(w) + "x" + std::to_string(rows) +
                                    " RGBA");
    if (!texture_ || !*texture_ || rows == 0) return;
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) throw GraphicsDeviceError("no graphics device is current to upload a texture on");
    core->state.EnsureBaseline();
    core->state.BindTexture(Detail::UnitUpload, texture_->Name());
    if (!levelMade_.empty() && !levelMade_[static_cast<std::size_t>(level)]) {
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, level, srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr));
        levelMade_[static_cast<std::size_t>(level)] = true;
    }
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, level, 0, y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
}

Texture2D::~Texture2D() = default;

std::uint32_t Texture2D::GlName() const { return texture_ ? texture_->Name() : 0; }

void Texture2D::Destroy() {
    if (texture_) texture_->Reset();
}

} // namespace Engine
