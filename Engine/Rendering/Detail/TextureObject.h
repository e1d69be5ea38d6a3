#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::Detail {

struct DeviceCore;

// The GL texture behind a Texture2D: RGBA8 (or sRGB) levels, top row first.
class TextureObject {
public:
    // Immutable storage of `levels` levels, level 0 filled from `rgba`, the smaller ones generated.
    static std::unique_ptr<TextureObject> MakeFilled(DeviceCore& core, int width, int height, int levels, bool srgb,
                                                     const std::uint8_t* rgba);
    // Mutable storage, each level made when it is first written (making a large level costs the
    // driver more than filling it); nothing is generated.
    static std::unique_ptr<TextureObject> MakeEmpty(DeviceCore& core, int width, int height, int levels, bool srgb);

    // Writes rows [y, y + rows) of `level` (checked by the caller) on the current device.
    void Write(DeviceCore& core, int level, int y, int rows, const std::uint8_t* rgba);

    bool HasStorage(int level) const { return levelMade_.empty() || levelMade_[static_cast<std::size_t>(level)]; }
    GLuint Name() const { return texture_.Name(); }
    explicit operator bool() const { return static_cast<bool>(texture_); }
    void Reset() { texture_.Reset(); }

private:
    TextureObject(DeviceCore& core, int width, int height, bool srgb);

    GlObject texture_;
    int width_;
    int height_;
    bool srgb_;
    std::vector<bool> levelMade_; // mutable storage: levels given storage so far
};

} // namespace Engine::Detail
