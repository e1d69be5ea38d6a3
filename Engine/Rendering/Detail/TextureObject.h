#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::Detail {

struct DeviceCore;
class UploadQueue;

// The GL texture behind a Texture2D: RGBA8 (or sRGB) levels, top row first.
class TextureObject {
public:
    // Immutable storage of `levels` levels, level 0 filled from `rgba`, the smaller ones generated.
    static std::unique_ptr<TextureObject> MakeFilled(DeviceCore& core, int width, int height, int levels, bool srgb,
                                                     const std::uint8_t* rgba);
    // Mutable storage, each level made when it is first written (making a large level costs the
    // driver more than filling it); nothing is generated.
    static std::unique_ptr<TextureObject> MakeEmpty(DeviceCore& core, int width, int height, int levels, bool srgb);
    // Immutable storage with every level given (`levels` pointers, kept alive by `owner`),
    // written on the upload thread: Ready() is false until it is. Where the upload thread could
    // not make its context, the main thread writes it at the Ready() that finds that out.
    static std::unique_ptr<TextureObject> MakeInBackground(DeviceCore& core, UploadQueue& uploads, int width,
                                                           int height, bool srgb,
                                                           std::vector<const std::uint8_t*> levels,
                                                           std::shared_ptr<const void> owner);
    // Immutable storage of `levels` levels made on the upload thread, the pixels given later to
    // Fill. Bindable() once the storage is made; Ready() once every level is written.
    static std::unique_ptr<TextureObject> MakeAhead(DeviceCore& core, UploadQueue& uploads, int width, int height,
                                                    int levels, bool srgb);
    // Levels [first, first + levels.size()) (pointers checked by the caller, kept alive by
    // `owner`), given in order, written on the upload thread one part after the other as the
    // main thread's Ready() calls find the one before complete.
    void Fill(int first, std::vector<const std::uint8_t*> levels, std::shared_ptr<const void> owner);
    ~TextureObject();

    // Writes rows [y, y + rows) of `level` (checked by the caller) on the current device.
    void Write(DeviceCore& core, int level, int y, int rows, const std::uint8_t* rgba);
    bool HasStorage(int level) const { return levelMade_.empty() || levelMade_[static_cast<std::size_t>(level)]; }
    // False while the upload thread still writes it; the main thread then must not use it.
    bool Ready() const;
    // Whether the main context may bind it: its storage exists (for a MakeAhead texture, with its
    // content undefined until Ready()).
    bool Bindable() const;
    // Made by MakeAhead, and not yet complete.
    bool FillsLater() const;

    GLuint Name() const { return texture_.Name(); }
    explicit operator bool() const { return static_cast<bool>(texture_); }
    // Frees the texture at once; a background write not yet begun is dropped, a running one
    // ends on the orphaned storage, which the driver frees on the upload thread.
    void Reset();

private:
    struct Part;
    struct Background;
    // The storage exists (made here now where the upload thread had no context).
    bool Allocated() const;
    // Every level written; hands the next part given to the upload thread when the one before is.
    bool Written() const;
    TextureObject(DeviceCore& core, int width, int height, bool srgb, bool bind = true);

    GlObject texture_;
    int width_;
    int height_;
    bool srgb_;
    std::vector<bool> levelMade_; // mutable storage: levels given storage so far
    mutable std::shared_ptr<Background> background_;
};

} // namespace Engine::Detail
