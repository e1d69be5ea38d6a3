#pragma once

#include "Engine/Rendering/Texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

namespace Detail {
class TextureObject;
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
    // Without pixels, for callers that upload in parts (a few rows a frame) and make the smaller
    // mip levels themselves: nothing is generated. Each level's storage is made when SetPixels
    // first writes to it (making a large level costs the driver more than filling it); the
    // texture is complete once every level (all of options.mipmaps's chain) has been written.
    Texture2D(int width, int height, const TextureOptions& options);
    // Every level given (level 0, then each smaller one: MipLevels() of them), kept alive by
    // `owner` until written. Written on the device's upload thread where it has one, so that
    // making a large texture holds no frame: IsReady() is false and the texture draws as absent
    // until the write is complete. Without an upload thread, written at once. Throws as the
    // constructors do.
    static std::shared_ptr<Texture2D> MakeInBackground(int width, int height, const TextureOptions& options,
                                                       std::span<const std::span<const std::uint8_t>> levels,
                                                       std::shared_ptr<const void> owner);
    // Storage of every level made ahead, on the device's upload thread where it has one, and the
    // pixels given later to Fill: for a build that makes its materials and first draws while the
    // picture still decodes. It binds once IsAllocated(), its content undefined until every level
    // is written (IsReady()): nothing should show it before. Throws as the constructors do.
    static std::shared_ptr<Texture2D> MakeAhead(int width, int height, const TextureOptions& options);
    // Levels [first, first + levels.size()) of a MakeAhead texture's pixels, given in order (level
    // 0 may go while the smaller levels are still being made), each kept alive by `owner` until
    // written, on the upload thread where there is one. Throws std::logic_error for another
    // texture or levels out of order, std::invalid_argument for too few pixels.
    void Fill(int first, std::span<const std::span<const std::uint8_t>> levels, std::shared_ptr<const void> owner);
    ~Texture2D() override;

    // Whether the current device writes MakeInBackground's textures on an upload thread; false
    // also without a device.
    static bool UploadsInBackground();
    // False while the upload thread still writes the texture (or a MakeAhead one awaits levels).
    bool IsReady() const;
    // Whether its storage exists: false while the upload thread still makes it.
    bool IsAllocated() const;

    // Writes rows [y, y + rows) of mip level `level` from RGBA8 pixels, first row at the top.
    // Throws std::invalid_argument for a range outside the level or too few pixels.
    void SetPixels(int level, int y, int rows, std::span<const std::uint8_t> rgba);
    int MipLevels() const { return levels_; }
    // Whether the level has its storage yet (SetPixels makes it on the level's first write).
    bool HasStorage(int level) const;
    // Levels of a full chain down to 1x1.
    static int MipLevelCount(int width, int height);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool IsSrgb() const { return srgb_; }

    std::uint32_t GlName() const override;
    void Destroy() override;
    bool BottomUp() const override { return false; }

private:
    Texture2D() = default;
    // Checks the size and takes the options.
    void Begin(int width, int height, const TextureOptions& options);
    // Checks that `levels` holds this texture's levels from `first` (all of them when `whole`).
    std::vector<const std::uint8_t*> LevelPointers(int first, std::span<const std::span<const std::uint8_t>> levels,
                                                   bool whole) const;

    std::unique_ptr<Detail::TextureObject> texture_;
    std::string name_;
    bool srgb_ = false;
    int levels_ = 1;
    bool ahead_ = false;  // made by MakeAhead
    int levelsGiven_ = 0; // of a MakeAhead texture's pixels
};

} // namespace Engine
