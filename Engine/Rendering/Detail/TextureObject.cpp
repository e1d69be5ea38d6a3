#include "Engine/Rendering/Detail/TextureObject.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/UploadQueue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace Engine::Detail {

namespace {
// Immutable storage of every level from its pixels, on the bound texture.
void WriteLevels(int width, int height, bool srgb, const std::vector<const std::uint8_t*>& levels) {
    const auto count = static_cast<GLsizei>(levels.size());
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, count, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height));
    for (GLint level = 0; level < count; ++level)
        GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, std::max(1, width >> level), std::max(1, height >> level),
                                GL_RGBA, GL_UNSIGNED_BYTE, levels[static_cast<std::size_t>(level)]));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, count > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
}
} // namespace

// What the main thread and the upload thread share of one background write.
struct TextureObject::Background {
    GLuint name = 0;
    int width = 0, height = 0;
    bool srgb = false;
    std::vector<const std::uint8_t*> levels;
    std::shared_ptr<const void> owner;
    std::mutex mutex;
    bool cancelled = false; // under the mutex: the main thread freed the texture
    std::atomic<bool> done{false};
    std::atomic<bool> leftToMain{false}; // done without a context: the main thread writes it
};

TextureObject::TextureObject(DeviceCore& core, int width, int height, bool srgb, bool bind)
    : texture_(GlObject::Make(core, GlObjectKind::Texture)), width_(width), height_(height), srgb_(srgb) {
    if (!bind) return;
    core.state.EnsureBaseline();
    core.state.BindTexture(UnitUpload, texture_.Name());
}

TextureObject::~TextureObject() { Reset(); }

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

std::unique_ptr<TextureObject> TextureObject::MakeInBackground(DeviceCore& core, UploadQueue& uploads, int width,
                                                               int height, bool srgb,
                                                               std::vector<const std::uint8_t*> levels,
                                                               std::shared_ptr<const void> owner) {
    // Not bound here: the upload thread's context makes the object, and this one binds it
    // first after the write is complete, as sharing between contexts asks.
    std::unique_ptr<TextureObject> t(new TextureObject(core, width, height, srgb, false));
    auto b = std::make_shared<Background>();
    b->name = t->texture_.Name();
    b->width = width;
    b->height = height;
    b->srgb = srgb;
    b->levels = std::move(levels);
    b->owner = std::move(owner);
    t->background_ = b;
    uploads.Submit([b](bool contextCurrent) {
        if (!contextCurrent) {
            b->leftToMain.store(true);
            b->done.store(true, std::memory_order_release);
            return;
        }
        {
            std::lock_guard lock(b->mutex);
            if (b->cancelled) return;
            // Bound, the object outlives a deletion on the main thread until it is unbound.
            glBindTexture(GL_TEXTURE_2D, b->name);
        }
        WriteLevels(b->width, b->height, b->srgb, b->levels);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        b->owner.reset();
        b->done.store(true, std::memory_order_release);
    });
    return t;
}

bool TextureObject::Ready() const {
    if (!background_) return true;
    if (!background_->done.load(std::memory_order_acquire)) return false;
    const std::shared_ptr<Background> b = std::exchange(background_, nullptr);
    if (b->leftToMain.load() && texture_) {
        DeviceCore* core = DeviceCore::Current();
        if (!core) return true;
        core->state.EnsureBaseline();
        core->state.BindTexture(UnitUpload, texture_.Name());
        WriteLevels(b->width, b->height, b->srgb, b->levels);
    }
    return true;
}

void TextureObject::Reset() {
    if (background_) {
        std::lock_guard lock(background_->mutex);
        background_->cancelled = true;
    }
    background_.reset();
    texture_.Reset();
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
