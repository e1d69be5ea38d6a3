#pragma once

#include "Engine/Rendering/Texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Engine {

namespace Detail {
class GlObject;
}

struct TextureOptions {
    bool mipmaps = true;
    // Colour data for materials: stored as sRGB and sampled as linear. UI pictures keep false.
    bool srgb = false;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    int anisoLevel = 1;
};

// An RGBA8 texture uploaded once from pixels whose first row is the top of the picture.
class Texture2D : public Texture {
public:
    // Made on the current graphics device. Throws GraphicsDeviceError without a device and
    // std::invalid_argument for a bad size or too few pixels.
    Texture2D(int width, int height, std::span<const std::uint8_t> rgba, const TextureOptions& options = {});
    ~Texture2D() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool IsSrgb() const { return srgb_; }

    std::uint32_t GlName() const override;
    void Destroy() override;
    bool BottomUp() const override { return false; }

private:
    std::unique_ptr<Detail::GlObject> texture_;
    std::string name_;
    bool srgb_ = false;
};

} // namespace Engine
