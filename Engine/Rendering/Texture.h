#pragma once

#include <cstdint>

namespace Engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

// A GL texture as materials, UI images and the GUI sample it. Filter, wrap and anisotropy are
// sampling settings: they are applied when the texture is bound, so changing them is cheap.
class Texture {
public:
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The GL texture name, as the host's graphics API knows it; 0 when there is none.
    std::intptr_t NativeHandle() const { return static_cast<std::intptr_t>(GlName()); }
    virtual std::uint32_t GlName() const = 0;

    // Frees the GL texture at once; a destroyed texture samples as white.
    virtual void Destroy() = 0;

    // True when texture row 0 is the bottom of the picture (rendered targets); false when it is
    // the top (decoded image files and glTF images, whose UV origin is the top left).
    virtual bool BottomUp() const = 0;

    bool HasMipmaps() const { return mipmaps_; }
    FilterMode GetFilterMode() const { return filter_; }
    void SetFilterMode(FilterMode mode) { filter_ = mode; }
    TextureWrapMode WrapU() const { return wrapU_; }
    TextureWrapMode WrapV() const { return wrapV_; }
    void SetWrapMode(TextureWrapMode mode) { wrapU_ = wrapV_ = mode; }
    void SetWrapMode(TextureWrapMode u, TextureWrapMode v) {
        wrapU_ = u;
        wrapV_ = v;
    }
    // 0 and 1 switch anisotropic filtering off; higher levels take effect at the quality
    // levels that allow it, capped by the device.
    int AnisoLevel() const { return anisoLevel_; }
    void SetAnisoLevel(int level) { anisoLevel_ = level; }

protected:
    Texture() = default;
    int width_ = 0;
    int height_ = 0;
    bool mipmaps_ = false;
    FilterMode filter_ = FilterMode::Bilinear;
    TextureWrapMode wrapU_ = TextureWrapMode::Repeat;
    TextureWrapMode wrapV_ = TextureWrapMode::Repeat;
    int anisoLevel_ = 1;
};

} // namespace Engine
