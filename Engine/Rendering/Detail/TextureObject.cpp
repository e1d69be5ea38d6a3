#include "Engine/Rendering/Detail/TextureObject.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/UploadQueue.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Engine::Detail {

namespace {
// Immutable storage of `count` levels on the bound texture.
void MakeStorage(int width, int height, int count, bool srgb) {
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, count, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, count > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
}
} // namespace

// Levels [first, first + levels.size()) of the pixels, kept alive by `owner`.
struct TextureObject::Part {
    int first = 0;
    std::vector<const std::uint8_t*> levels;
    std::shared_ptr<const void> owner;

    // Into the bound texture's storage.
    void Write(int width, int height) const {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const int level = first + static_cast<int>(i);
            GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, std::max(1, width >> level),
                                    std::max(1, height >> level), GL_RGBA, GL_UNSIGNED_BYTE, levels[i]));
        }
    }
};

// What the main thread and the upload thread share of one background texture: its storage made
// (`allocated`), then its pixels written a part at a time (`writing`), one part in flight at once.
struct TextureObject::Background {
    GLuint name = 0;
    int width = 0, height = 0, levelCount = 1;
    bool srgb = false;
    bool ahead = false; // made by MakeAhead: bindable before its pixels
    std::weak_ptr<DeviceCore> core;
    // Main thread only.
    std::deque<Part> pending; // given, not yet handed to the upload thread
    int levelsGiven = 0;
    // The part the upload thread writes while `writing`; the main thread's again after.
    Part current;
    std::mutex mutex;
    bool cancelled = false; // under the mutex: the main thread freed the texture
    std::atomic<bool> allocated{false};
    std::atomic<bool> writing{false};
    // Done without a context: the main thread does that part.
    std::atomic<bool> allocationLeftToMain{false};
    std::atomic<bool> partLeftToMain{false};

    // On the upload thread: binds the texture unless the main thread freed it (bound, the
    // object outlives a deletion there until it is unbound).
    bool Bind() {
        std::lock_guard lock(mutex);
        if (cancelled) return false;
        glBindTexture(GL_TEXTURE_2D, name);
        return true;
    }
    static void Unbind() {
        glBindTexture(GL_TEXTURE_2D, 0);
        // Complete before the main context may use it, as sharing between contexts asks.
        glFinish();
    }
    // On the upload thread: the current part, or, without a context, a note to the main thread.
    void WriteCurrent(bool contextCurrent) {
        if (!contextCurrent) {
            partLeftToMain.store(true);
        } else {
            if (Bind()) {
                current.Write(width, height);
                Unbind();
            }
            current.owner.reset();
        }
        writing.store(false, std::memory_order_release);
    }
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
    // first after the write is complete.
    std::unique_ptr<TextureObject> t(new TextureObject(core, width, height, srgb, false));
    auto b = std::make_shared<Background>();
    b->name = t->texture_.Name();
    b->width = width;
    b->height = height;
    b->levelCount = b->levelsGiven = static_cast<int>(levels.size());
    b->srgb = srgb;
    b->core = core.weak_from_this();
    b->current = {0, std::move(levels), std::move(owner)};
    b->writing.store(true);
    t->background_ = b;
    uploads.Submit([b](bool contextCurrent) {
        if (!contextCurrent) b->allocationLeftToMain.store(true);
        else if (b->Bind()) MakeStorage(b->width, b->height, b->levelCount, b->srgb); // stays bound for the write
        b->allocated.store(true, std::memory_order_release);
        b->WriteCurrent(contextCurrent);
    });
    return t;
}

std::unique_ptr<TextureObject> TextureObject::MakeAhead(DeviceCore& core, UploadQueue& uploads, int width, int height,
                                                        int levels, bool srgb) {
    std::unique_ptr<TextureObject> t(new TextureObject(core, width, height, srgb, false));
    auto b = std::make_shared<Background>();
    b->name = t->texture_.Name();
    b->width = width;
    b->height = height;
    b->levelCount = levels;
    b->srgb = srgb;
    b->ahead = true;
    b->core = core.weak_from_this();
    t->background_ = b;
    uploads.Submit([b](bool contextCurrent) {
        if (!contextCurrent) {
            b->allocationLeftToMain.store(true);
        } else if (b->Bind()) {
            MakeStorage(b->width, b->height, b->levelCount, b->srgb);
            Background::Unbind();
        }
        b->allocated.store(true, std::memory_order_release);
    });
    return t;
}

void TextureObject::Fill(int first, std::vector<const std::uint8_t*> levels, std::shared_ptr<const void> owner) {
    Background* b = background_.get();
    if (!b || !b->ahead) throw std::logic_error("the texture was not made to be filled later");
    if (first != b->levelsGiven || levels.empty() || first + static_cast<int>(levels.size()) > b->levelCount)
        throw std::logic_error("mip levels are given in order, each once");
    b->levelsGiven += static_cast<int>(levels.size());
    b->pending.push_back({first, std::move(levels), std::move(owner)});
    (void)Written();
}

bool TextureObject::Allocated() const {
    if (!background_) return true;
    Background& b = *background_;
    if (!b.allocated.load(std::memory_order_acquire)) return false;
    if (b.allocationLeftToMain.load() && texture_) {
        DeviceCore* core = DeviceCore::Current();
        if (!core) return false;
        core->state.EnsureBaseline();
        core->state.BindTexture(UnitUpload, texture_.Name());
        MakeStorage(b.width, b.height, b.levelCount, b.srgb);
        b.allocationLeftToMain.store(false);
    }
    return true;
}

bool TextureObject::Written() const {
    Background& b = *background_;
    if (!Allocated() || b.writing.load(std::memory_order_acquire)) return false;
    if (b.partLeftToMain.load() && texture_) {
        DeviceCore* core = DeviceCore::Current();
        if (!core) return false;
        core->state.EnsureBaseline();
        core->state.BindTexture(UnitUpload, texture_.Name());
        b.current.Write(b.width, b.height);
        b.partLeftToMain.store(false);
    }
    b.current = {};
    if (b.pending.empty()) return b.levelsGiven == b.levelCount;
    const std::shared_ptr<DeviceCore> core = b.core.lock();
    UploadQueue* uploads = core ? core->Uploads() : nullptr;
    if (!uploads) return false;
    b.current = std::move(b.pending.front());
    b.pending.pop_front();
    b.writing.store(true);
    uploads->Submit([keep = background_](bool contextCurrent) { keep->WriteCurrent(contextCurrent); });
    return false;
}

bool TextureObject::Bindable() const { return background_ && background_->ahead ? Allocated() : Ready(); }

bool TextureObject::FillsLater() const { return background_ && background_->ahead; }

bool TextureObject::Ready() const {
    if (!background_) return true;
    if (!Written()) return false;
    background_.reset();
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
