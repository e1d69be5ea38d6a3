/*
 * Checks sizes and pixel counts first, then hands the GL work to a TextureObject. Begin has to run
 * before the rest, because LevelPointers, Fill and SetPixels measure their input against the size
 * and level count it records. The factories go through the device's upload queue when there is
 * one, and otherwise create and write the texture on the calling thread.
 */
#include "Engine/Rendering/Texture2D.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/TextureObject.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace Engine {

namespace {
void CheckSize(int width, int height) {
    // At the limit, width * height * 4 is 2^30, so the byte counts computed below fit even a
    // 32-bit size_t.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range");
}

// `what` completes the error sentence: "no graphics device is current to make a texture on".
Detail::DeviceCore& CurrentCore(const char* what) {
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) throw GraphicsDeviceError(std::string("no graphics device is current to ") + what);
    return *core;
}
} // namespace

int Texture2D::MipLevelCount(int width, int height) {
    // The bit width of the longer side counts the halvings down to 1: 256x64 gives 9 levels, and
    // so does 300x64.
    return static_cast<int>(std::bit_width(static_cast<unsigned>(std::max(width, height))));
}

void Texture2D::Begin(int width, int height, const TextureOptions& options) {
    CheckSize(width, height);
    width_ = width;
    height_ = height;
    mipmaps_ = options.mipmaps;
    filter_ = options.filter;
    wrapU_ = wrapV_ = options.wrap;
    anisoLevel_ = options.anisoLevel;
    srgb_ = options.srgb;
    levels_ = options.mipmaps ? MipLevelCount(width, height) : 1;
}

Texture2D::Texture2D(int width, int height, std::span<const std::uint8_t> rgba, const TextureOptions& options) {
    // Begin checks the size again, but the pixel count below needs it checked now: a negative
    // width would turn into a huge size_t.
    CheckSize(width, height);
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("texture pixels are fewer than " + std::to_string(width) + "x" +
                                    std::to_string(height) + " RGBA");
    Begin(width, height, options);
    texture_ =
        Detail::TextureObject::MakeFilled(CurrentCore("make a texture on"), width, height, levels_, srgb_, rgba.data());
}

Texture2D::Texture2D(int width, int height, const TextureOptions& options) {
    Begin(width, height, options);
    texture_ = Detail::TextureObject::MakeEmpty(CurrentCore("make a texture on"), width, height, levels_, srgb_);
}

// The result points into the caller's memory, in level order, and copies no pixels. That is why
// the background paths pass `owner` along with it.
std::vector<const std::uint8_t*>
Texture2D::LevelPointers(int first, std::span<const std::span<const std::uint8_t>> levels, bool whole) const {
    const auto given = static_cast<int>(levels.size());
    // With `whole` the count must equal the chain's. Otherwise at least one level is needed and
    // none may pass the end: of 9 levels, a call starting at 7 may bring two.
    if (whole ? given != levels_ : given == 0 || first + given > levels_)
        throw std::invalid_argument(std::to_string(levels.size()) + " mip levels given from level " +
                                    std::to_string(first) + " of " + std::to_string(levels_));
    std::vector<const std::uint8_t*> pixels;
    for (int i = 0; i < given; ++i) {
        const int level = first + i;
        // The shorter side reaches 1 first and stays there: level 7 of 256x64 is 2x1 and needs at
        // least 8 bytes.
        const auto w = static_cast<std::size_t>(std::max(1, width_ >> level));
        const auto h = static_cast<std::size_t>(std::max(1, height_ >> level));
        if (levels[static_cast<std::size_t>(i)].size() < w * h * 4)
            throw std::invalid_argument("texture pixels of mip level " + std::to_string(level) + " are fewer than " +
                                        std::to_string(w) + "x" + std::to_string(h) + " RGBA");
        pixels.push_back(levels[static_cast<std::size_t>(i)].data());
    }
    return pixels;
}

std::shared_ptr<Texture2D> Texture2D::MakeInBackground(int width, int height, const TextureOptions& options,
                                                       std::span<const std::span<const std::uint8_t>> levels,
                                                       std::shared_ptr<const void> owner) {
    // make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<Texture2D> t(new Texture2D());
    t->Begin(width, height, options);
    // Checked before the device is asked for, so wrong levels throw before any texture object is
    // made.
    std::vector<const std::uint8_t*> pixels = t->LevelPointers(0, levels, true);
    Detail::DeviceCore& core = CurrentCore("make a texture on");
    if (Detail::UploadQueue* uploads = core.Uploads()) {
        t->texture_ = Detail::TextureObject::MakeInBackground(core, *uploads, width, height, t->srgb_,
                                                              std::move(pixels), std::move(owner));
        return t;
    }
    t->texture_ = Detail::TextureObject::MakeEmpty(core, width, height, t->levels_, t->srgb_);
    for (int level = 0; level < t->levels_; ++level)
        t->texture_->Write(core, level, 0, std::max(1, height >> level), pixels[static_cast<std::size_t>(level)]);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::MakeAhead(int width, int height, const TextureOptions& options) {
    std::shared_ptr<Texture2D> t(new Texture2D());
    t->Begin(width, height, options);
    Detail::DeviceCore& core = CurrentCore("make a texture on");
    if (Detail::UploadQueue* uploads = core.Uploads())
        t->texture_ = Detail::TextureObject::MakeAhead(core, *uploads, width, height, t->levels_, t->srgb_);
    else t->texture_ = Detail::TextureObject::MakeEmpty(core, width, height, t->levels_, t->srgb_);
    // Set with or without an upload queue, so callers use Fill the same way in both cases.
    t->ahead_ = true;
    return t;
}

void Texture2D::Fill(int first, std::span<const std::span<const std::uint8_t>> levels,
                     std::shared_ptr<const void> owner) {
    if (!ahead_) throw std::logic_error("only a texture made ahead is filled later");
    // levelsGiven_ is the only start accepted next: after a first call with one level, `first`
    // must be 1.
    if (first != levelsGiven_) throw std::logic_error("mip levels are given in order, each once");
    std::vector<const std::uint8_t*> pixels = LevelPointers(first, levels, false);
    // Counted only after LevelPointers has accepted the levels, so a call that threw can be
    // repeated. Counted before the test for a destroyed texture, so a caller that keeps filling
    // one gets no order error.
    levelsGiven_ += static_cast<int>(pixels.size());
    if (!texture_ || !*texture_) return; // destroyed
    if (texture_->FillsLater()) {
        texture_->Fill(first, std::move(pixels), std::move(owner));
        return;
    }
    // Made here, without an upload thread: written at once.
    Detail::DeviceCore& core = CurrentCore("upload a texture on");
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int level = first + static_cast<int>(i);
        texture_->Write(core, level, 0, std::max(1, height_ >> level), pixels[i]);
    }
}

bool Texture2D::UploadsInBackground() {
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    return core && core->Uploads();
}

bool Texture2D::IsReady() const {
    // A destroyed texture counts as ready, so code that waits for it does not wait forever.
    if (!texture_ || !*texture_) return true;
    // A MakeAhead texture must also have been handed its last level: with 8 of 9 given it is not
    // ready, whatever the object reports.
    return (!ahead_ || levelsGiven_ == levels_) && texture_->Ready();
}

bool Texture2D::IsAllocated() const { return !texture_ || texture_->Bindable(); }

void Texture2D::SetPixels(int level, int y, int rows, std::span<const std::uint8_t> rgba) {
    if (level < 0 || level >= levels_)
        throw std::invalid_argument("mip level " + std::to_string(level) + " is out of range (" +
                                    std::to_string(levels_) + " levels)");
    const int w = std::max(1, width_ >> level), h = std::max(1, height_ >> level);
    // Rows are counted within the level, not the full picture: level 3 of 100x20 is 12x2, so y = 1
    // with one row is the last that fits.
    if (y < 0 || rows < 0 || y + rows > h)
        throw std::invalid_argument("rows " + std::to_string(y) + "+" + std::to_string(rows) +
                                    " lie outside mip level " + std::to_string(level) + " (" + std::to_string(h) +
                                    " rows)");
    if (rgba.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(rows) * 4)
        throw std::invalid_argument("texture pixels are fewer than " + std::to_string(w) + "x" + std::to_string(rows) +
                                    " RGBA");
    // Comes after the checks, so wrong arguments throw even for a destroyed texture or for zero
    // rows.
    if (!texture_ || !*texture_ || rows == 0) return;
    // Keeps this thread from writing a texture the upload thread is still working on.
    if (!texture_->Ready()) throw std::logic_error("the texture is still being written on the upload thread");
    texture_->Write(CurrentCore("upload a texture on"), level, y, rows, rgba.data());
}

bool Texture2D::HasStorage(int level) const {
    // A level outside the chain gives false here, where SetPixels would throw.
    return texture_ && *texture_ && level >= 0 && level < levels_ && texture_->HasStorage(level);
}

Texture2D::~Texture2D() = default;

// Tests Bindable() rather than IsReady(), so a MakeAhead texture can give its name before its
// pixels are complete.
std::uint32_t Texture2D::GlName() const { return texture_ && texture_->Bindable() ? texture_->Name() : 0; }

void Texture2D::Destroy() {
    // The object is emptied, not deleted; the other methods test for that state to recognise a
    // destroyed texture.
    if (texture_) texture_->Reset();
}

} // namespace Engine
