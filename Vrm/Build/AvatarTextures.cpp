#include "Vrm/Build/AvatarTextures.h"

#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Build/StepBudget.h"
#include "Vrm/Parse/VrmDocument.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Texture2D.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace Vrm::Build {

namespace {

using Clock = std::chrono::steady_clock;

bool UsesMipmaps(TextureFilter f) {
    return f == TextureFilter::NearestMipmapNearest || f == TextureFilter::LinearMipmapNearest ||
           f == TextureFilter::NearestMipmapLinear || f == TextureFilter::LinearMipmapLinear;
}

Engine::TextureWrapMode WrapOf(TextureWrap w) {
    switch (w) {
    case TextureWrap::Repeat: return Engine::TextureWrapMode::Repeat;
    case TextureWrap::ClampToEdge: return Engine::TextureWrapMode::Clamp;
    case TextureWrap::MirroredRepeat: return Engine::TextureWrapMode::Mirror;
    }
    return Engine::TextureWrapMode::Repeat;
}

// How the materials sample a texture: as colour, as data (normals, masks), or both.
constexpr std::uint8_t UseColour = 1;
constexpr std::uint8_t UseData = 2;

void MarkUses(const VrmMaterial& m, std::vector<std::uint8_t>& use) {
    auto mark = [&](int t, std::uint8_t how) {
        if (t >= 0 && static_cast<std::size_t>(t) < use.size()) use[std::size_t(t)] |= how;
    };
    const MToonParameters& p = m.mtoon;
    for (int t : {p.mainTexture, p.shadeTexture, p.emissionTexture, p.rimTexture, p.sphereAddTexture})
        mark(t, UseColour);
    for (int t : {p.normalTexture, p.outlineWidthTexture, p.uvAnimMaskTexture, p.shadingGradeTexture,
                  p.receiveShadowTexture, p.shadingShiftTexture})
        mark(t, UseData);
    mark(m.gltf.baseColorTexture, UseColour);
    mark(m.gltf.emissiveTexture, UseColour);
    for (int t : {m.gltf.normalTexture, m.gltf.metallicRoughnessTexture, m.gltf.occlusionTexture}) mark(t, UseData);
}

// Per image, the channel that the masks reading it keep their value in, when it is not red and
// nothing else reads the image (a picture used for colour too keeps its red).
std::vector<int> MaskChannels(const VrmDocument& doc) {
    std::vector<int> channel(doc.images.size(), 0);
    std::vector<bool> other(doc.images.size(), false);
    auto imageOf = [&](int t) {
        return t >= 0 && static_cast<std::size_t>(t) < doc.textures.size() ? doc.textures[std::size_t(t)].image : -1;
    };
    for (const VrmMaterial& m : doc.materials) {
        const MToonParameters& p = m.mtoon;
        for (int t :
             {p.mainTexture, p.shadeTexture, p.emissionTexture, p.rimTexture, p.sphereAddTexture, p.normalTexture,
              p.shadingGradeTexture, p.receiveShadowTexture, p.shadingShiftTexture, m.gltf.baseColorTexture,
              m.gltf.emissiveTexture, m.gltf.normalTexture, m.gltf.metallicRoughnessTexture, m.gltf.occlusionTexture})
            if (const int image = imageOf(t); image >= 0) other[std::size_t(image)] = true;
        for (auto [t, c] : {std::pair{p.outlineWidthTexture, p.outlineWidthChannel},
                            std::pair{p.uvAnimMaskTexture, p.uvAnimMaskChannel}}) {
            const int image = imageOf(t);
            if (image < 0) continue;
            int& chosen = channel[std::size_t(image)];
            if (chosen != 0 && chosen != c) other[std::size_t(image)] = true; // two masks disagree
            if (c != 0) chosen = c;
            else other[std::size_t(image)] = true;
        }
    }
    for (std::size_t i = 0; i < channel.size(); ++i)
        if (other[i] && channel[i] != 0) {
            Engine::Log::Warning("image " + std::to_string(i) + ": a mask reads its " +
                                 (channel[i] == 1 ? "green" : "blue") +
                                 " channel but the image serves other slots too; red is read instead");
            channel[i] = 0;
        }
    return channel;
}

Engine::TextureOptions OptionsOf(const VrmSampler& s, bool srgb) {
    Engine::TextureOptions o;
    o.mipmaps = UsesMipmaps(s.minFilter);
    o.srgb = srgb;
    const bool nearest = s.magFilter == TextureFilter::Nearest &&
                         (s.minFilter == TextureFilter::Nearest || s.minFilter == TextureFilter::NearestMipmapNearest);
    if (nearest) o.filter = Engine::FilterMode::Point;
    else if (s.minFilter == TextureFilter::LinearMipmapLinear || s.minFilter == TextureFilter::NearestMipmapLinear)
        o.filter = Engine::FilterMode::Trilinear;
    else o.filter = Engine::FilterMode::Bilinear;
    o.wrap = WrapOf(s.wrapS);
    return o;
}

// Whether a texture made for one use of an image serves another with these options and sampler.
bool Fits(const Engine::Texture2D& texture, const Engine::TextureOptions& options, const VrmSampler& sampler) {
    return texture.HasMipmaps() == options.mipmaps && texture.GetFilterMode() == options.filter &&
           texture.IsSrgb() == options.srgb && texture.WrapU() == WrapOf(sampler.wrapS) &&
           texture.WrapV() == WrapOf(sampler.wrapT);
}

// Level 0, then each smaller level of the picture's chain, as many as the texture has.
std::vector<std::span<const std::uint8_t>> LevelsOf(const DecodedImage& image, int levels) {
    std::vector<std::span<const std::uint8_t>> spans{image.Rgba()};
    for (int level = 1; level < levels && std::size_t(level - 1) < image.mips.size(); ++level)
        spans.emplace_back(image.mips[std::size_t(level - 1)]);
    return spans;
}

} // namespace

AvatarTextures::AvatarTextures(Engine::Runtime& runtime, std::shared_ptr<const VrmDocument> document,
                               BuiltAssets& assets)
    : runtime_(runtime), document_(std::move(document)), assets_(assets) {}

std::vector<CpuStage::ImageJob> AvatarTextures::Plan(bool device) {
    const VrmDocument& doc = *document_;
    // Only the textures the materials sample are made.
    textureUse_.assign(doc.textures.size(), 0);
    for (const VrmMaterial& m : doc.materials) MarkUses(m, textureUse_);
    std::vector<CpuStage::ImageJob> images;
    const std::vector<int> maskChannels = MaskChannels(doc);
    for (std::size_t t = 0; t < doc.textures.size(); ++t) {
        const int image = doc.textures[t].image;
        if (!device || textureUse_[t] == 0 || image < 0) continue;
        if (doc.images[static_cast<std::size_t>(image)].bytes.empty()) continue; // the parse warned
        auto job = std::find_if(images.begin(), images.end(), [&](const auto& j) { return j.image == image; });
        if (job == images.end())
            job = images.insert(images.end(), {image, false, false, maskChannels[static_cast<std::size_t>(image)]});
        job->mipmaps = job->mipmaps || UsesMipmaps(doc.textures[t].sampler.minFilter);
        // An image sampled both ways gets the colour chain; its data use is rare enough to share it.
        job->srgb = job->srgb || (textureUse_[t] & UseColour) != 0;
    }

    assets_.textures.resize(doc.textures.size() * 2);
    imageDone_.assign(images.size(), false);
    early_.resize(images.size());
    ahead_.resize(images.size());
    levelZeroGiven_.assign(images.size(), false);
    return images;
}

void AvatarTextures::Start(std::shared_ptr<CpuStage> cpu, bool background) {
    cpu_ = std::move(cpu);
    background_ = background;
    if (background_) MakeAhead();
}

void AvatarTextures::BeginStep(Clock::time_point start, bool spread) {
    stepStart_ = start;
    spread_ = spread;
    if (background_) FillAhead();
}

bool AvatarTextures::Step(Clock::time_point deadline) {
    bool all = true;
    for (std::size_t slot = 0; slot < imageDone_.size(); ++slot) {
        if (imageDone_[slot] || !ahead_[slot].empty()) continue;
        if (!cpu_->ImageReady(slot) || Clock::now() >= deadline) {
            all = false;
            continue;
        }
        MakeTextures(slot);
        imageDone_[slot] = true;
    }
    // A texture written on the upload thread serves its materials once complete. A repeatable
    // run's whole build waits for them, so that the avatar arrives on the same frame every time.
    for (const TextureUpload& u : inFlight_)
        while (!spread_ && !u.texture->IsReady()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::erase_if(inFlight_, [&](const TextureUpload& u) {
        if (!u.texture->IsReady()) return false;
        for (std::size_t t : u.textures) assets_.textures[t] = u.texture;
        return true;
    });
    // Uploads go a strip of rows at a time, so a large picture spreads over frames.
    while (!uploads_.empty()) {
        if (Clock::now() >= deadline) return false;
        TextureUpload& u = uploads_.front();
        const DecodedImage& image = *u.image;
        const int w = std::max(1, image.width >> u.level), h = std::max(1, image.height >> u.level);
        const auto pixels =
            u.level == 0 ? image.Rgba() : std::span<const std::uint8_t>(image.mips[std::size_t(u.level - 1)]);
        // A level's first write makes its storage: a large one only early in a step (see AllocateAhead).
        if (spread_ && !u.texture->HasStorage(u.level) && std::size_t(w) * std::size_t(h) * 4 > UploadBytesPerStep &&
            Clock::now() - stepStart_ > LargeAllocationLead)
            return false;
        const int rows = std::min(h - u.row, std::max(1, int(UploadBytesPerStep / (std::size_t(w) * 4))));
        u.texture->SetPixels(u.level, u.row, rows, pixels.subspan(std::size_t(u.row) * std::size_t(w) * 4));
        u.row += rows;
        if (u.row < h) continue;
        u.row = 0;
        if (++u.level < u.texture->MipLevels()) continue;
        for (std::size_t t : u.textures) assets_.textures[t] = u.texture;
        // Giving a large picture's pages back to the system takes milliseconds: a worker does it.
        runtime_.Service<Engine::WorkerPool>().Submit([image = std::move(u.image)] {});
        uploads_.pop_front();
    }
    // While images still decode, their storage can be made: the driver's part of a large upload.
    while (!all && !background_ && Clock::now() < deadline && AllocateAhead()) {}
    return all && inFlight_.empty();
}

bool AvatarTextures::AllocateAhead() {
    const VrmDocument& doc = *document_;
    for (std::size_t slot = 0; slot < early_.size(); ++slot) {
        if (imageDone_[slot]) continue;
        EarlyTexture& early = early_[slot];
        if (!early.texture) {
            const int image = cpu_->ImageIndex(slot);
            int width = 0, height = 0;
            if (!ReadImageSize(doc.images[std::size_t(image)].bytes, width, height)) continue;
            auto first = std::find_if(doc.textures.begin(), doc.textures.end(), [&](const VrmTexture& t) {
                return t.image == image && textureUse_[std::size_t(&t - doc.textures.data())] != 0;
            });
            const std::uint8_t use = textureUse_[std::size_t(first - doc.textures.begin())];
            Engine::TextureOptions options = OptionsOf(first->sampler, (use & UseColour) != 0);
            options.mipmaps = options.mipmaps && cpu_->ImageWantsMipmaps(slot);
            early.texture = std::make_shared<Engine::Texture2D>(width, height, options);
            early.texture->SetWrapMode(WrapOf(first->sampler.wrapS), WrapOf(first->sampler.wrapT));
            made_.push_back(early.texture);
        }
        if (early.levelsMade >= early.texture->MipLevels()) continue;
        // Writing a row makes the level's storage; the upload writes that row again. A large
        // level costs the driver a frame's worth on its own, so it gets a step to itself.
        const int w = std::max(1, early.texture->Width() >> early.levelsMade);
        const int h = std::max(1, early.texture->Height() >> early.levelsMade);
        if (std::size_t(w) * std::size_t(h) * 4 > UploadBytesPerStep && Clock::now() - stepStart_ > LargeAllocationLead)
            return false;
        const std::vector<std::uint8_t> row(std::size_t(w) * 4, 0);
        early.texture->SetPixels(early.levelsMade++, 0, 1, row);
        return true;
    }
    return false;
}

void AvatarTextures::MakeTextures(std::size_t slot) {
    const VrmDocument& doc = *document_;
    const int image = cpu_->ImageIndex(slot);
    const VrmImage& source = doc.images[static_cast<std::size_t>(image)];
    std::shared_ptr<DecodedImage> decoded = cpu_->TakeImage(slot);
    // An early texture that does not fit (the decode failed, or its sampling differs) goes now.
    struct DropEarly {
        EarlyTexture& early;
        ~DropEarly() {
            if (early.texture) early.texture->Destroy();
            early.texture.reset();
        }
    } dropEarly{early_[slot]};
    if (!decoded->error.empty()) {
        Engine::Log::Warning(Describe("image", std::size_t(image), source.name) + ": " + decoded->error +
                             "; the materials using it sample white instead");
        return;
    }
    // Textures of one image that differ in sampling share nothing on the GPU; equal ones share.
    // The same for colour and data uploads of one image, which differ in their encoding.
    const std::size_t first = uploads_.size();
    const std::size_t count = doc.textures.size();
    for (std::size_t t = 0; t < count; ++t) {
        if (doc.textures[t].image != image) continue;
        for (const std::uint8_t use : {UseColour, UseData}) {
            if ((textureUse_[t] & use) == 0) continue;
            const std::size_t target = use == UseColour ? t : count + t;
            Engine::TextureOptions options = OptionsOf(doc.textures[t].sampler, use == UseColour);
            options.mipmaps = options.mipmaps && !decoded->mips.empty();
            const auto fits = [&](const Engine::Texture2D& texture) {
                return Fits(texture, options, doc.textures[t].sampler);
            };
            auto same = std::find_if(uploads_.begin() + std::ptrdiff_t(first), uploads_.end(),
                                     [&](const TextureUpload& u) { return fits(*u.texture); });
            if (same != uploads_.end()) {
                same->textures.push_back(target);
                continue;
            }
            if (auto& early = early_[slot].texture;
                early && early->Width() == decoded->width && early->Height() == decoded->height && fits(*early)) {
                early->SetName(doc.textures[t].name.empty() ? source.name : doc.textures[t].name);
                uploads_.push_back({decoded, std::exchange(early, nullptr), {target}});
                continue;
            }
            try {
                std::shared_ptr<Engine::Texture2D> texture;
                if (background_) {
                    // Every level at once, off the main thread; the decoded picture stays until then.
                    const auto levels = LevelsOf(
                        *decoded,
                        options.mipmaps ? Engine::Texture2D::MipLevelCount(decoded->width, decoded->height) : 1);
                    texture =
                        Engine::Texture2D::MakeInBackground(decoded->width, decoded->height, options, levels, decoded);
                } else {
                    texture = std::make_shared<Engine::Texture2D>(decoded->width, decoded->height, options);
                }
                texture->SetWrapMode(WrapOf(doc.textures[t].sampler.wrapS), WrapOf(doc.textures[t].sampler.wrapT));
                texture->SetName(doc.textures[t].name.empty() ? source.name : doc.textures[t].name);
                made_.push_back(texture);
                uploads_.push_back({decoded, std::move(texture), {target}});
            } catch (const std::invalid_argument& e) {
                Engine::Log::Warning(Describe("texture", t, doc.textures[t].name) + " is left out: " + e.what());
            }
        }
    }
    if (background_) {
        // The upload thread holds the picture while it writes and gives it back there.
        for (auto u = uploads_.begin() + std::ptrdiff_t(first); u != uploads_.end(); ++u) {
            u->image.reset();
            inFlight_.push_back(std::move(*u));
        }
        uploads_.erase(uploads_.begin() + std::ptrdiff_t(first), uploads_.end());
        runtime_.Service<Engine::WorkerPool>().Submit([image = std::move(decoded)] {});
    }
}

void AvatarTextures::MakeAhead() {
    const VrmDocument& doc = *document_;
    const std::size_t count = doc.textures.size();
    for (std::size_t slot = 0; slot < ahead_.size(); ++slot) {
        const int image = cpu_->ImageIndex(slot);
        const VrmImage& source = doc.images[static_cast<std::size_t>(image)];
        int width = 0, height = 0;
        if (!ReadImageSize(source.bytes, width, height)) continue; // made once decoded
        std::vector<AheadTexture>& made = ahead_[slot];
        for (std::size_t t = 0; t < count; ++t) {
            if (doc.textures[t].image != image) continue;
            const VrmSampler& sampler = doc.textures[t].sampler;
            for (const std::uint8_t use : {UseColour, UseData}) {
                if ((textureUse_[t] & use) == 0) continue;
                const std::size_t target = use == UseColour ? t : count + t;
                Engine::TextureOptions options = OptionsOf(sampler, use == UseColour);
                options.mipmaps = options.mipmaps && cpu_->ImageWantsMipmaps(slot) &&
                                  Engine::Texture2D::MipLevelCount(width, height) > 1;
                auto same = std::find_if(made.begin(), made.end(),
                                         [&](const AheadTexture& a) { return Fits(*a.texture, options, sampler); });
                if (same != made.end()) {
                    same->textures.push_back(target);
                    continue;
                }
                try {
                    auto texture = Engine::Texture2D::MakeAhead(width, height, options);
                    texture->SetWrapMode(WrapOf(sampler.wrapS), WrapOf(sampler.wrapT));
                    texture->SetName(doc.textures[t].name.empty() ? source.name : doc.textures[t].name);
                    made_.push_back(texture);
                    made.push_back({std::move(texture), {target}});
                } catch (const std::invalid_argument& e) {
                    Engine::Log::Warning(Describe("texture", t, doc.textures[t].name) + " is left out: " + e.what());
                }
            }
        }
        // The materials take them now; until the pixels are written nothing draws them on screen.
        for (const AheadTexture& a : made)
            for (std::size_t target : a.textures) assets_.textures[target] = a.texture;
        if (made.empty()) imageDone_[slot] = true; // none could be made: its materials sample white
    }
}

void AvatarTextures::FillAhead() {
    const VrmDocument& doc = *document_;
    if (!spread_) AheadAllocated();
    for (std::size_t slot = 0; slot < ahead_.size(); ++slot) {
        std::vector<AheadTexture>& made = ahead_[slot];
        if (made.empty() || imageDone_[slot]) continue;
        if (!std::all_of(made.begin(), made.end(), [](const AheadTexture& a) { return a.texture->IsAllocated(); }))
            continue;
        // Read first: an image complete now has its pixels there too, if it decoded.
        const bool complete = cpu_->ImageReady(slot);
        std::string error;
        // Level 0 goes as soon as it is decoded, while the workers make the smaller levels.
        if (!levelZeroGiven_[slot] && cpu_->ImagePixelsReady(slot)) {
            levelZeroGiven_[slot] = true;
            const std::shared_ptr<const DecodedImage> picture = cpu_->ImagePixels(slot);
            const Engine::Texture2D& first = *made.front().texture;
            if (picture->width != first.Width() || picture->height != first.Height())
                error = "its pixels are " + std::to_string(picture->width) + "x" + std::to_string(picture->height) +
                        ", not the " + std::to_string(first.Width()) + "x" + std::to_string(first.Height()) +
                        " its header gives";
            else
                for (const AheadTexture& a : made) a.texture->Fill(0, std::array{picture->Rgba()}, picture);
        }
        std::shared_ptr<DecodedImage> decoded;
        if (error.empty()) {
            if (!complete) continue;
            decoded = cpu_->TakeImage(slot);
            error = decoded->error;
        }
        imageDone_[slot] = true;
        for (const AheadTexture& a : made) {
            if (error.empty()) try {
                    const auto levels = LevelsOf(*decoded, a.texture->MipLevels());
                    if (levels.size() != std::size_t(a.texture->MipLevels()))
                        throw std::invalid_argument("its smaller levels were not made");
                    if (levels.size() > 1) a.texture->Fill(1, std::span(levels).subspan(1), decoded);
                    filling_.push_back(a.texture);
                    continue;
                } catch (const std::invalid_argument& e) {
                    error = e.what();
                }
            // A texture without its pixels samples white.
            a.texture->Destroy();
        }
        if (!error.empty()) {
            const int image = cpu_->ImageIndex(slot);
            Engine::Log::Warning(Describe("image", std::size_t(image), doc.images[std::size_t(image)].name) + ": " +
                                 error + "; the materials using it sample white instead");
        }
        // The upload thread holds the picture while it writes; the last reference goes on a worker.
        if (decoded) runtime_.Service<Engine::WorkerPool>().Submit([image = std::move(decoded)] {});
    }
}

bool AvatarTextures::AheadAllocated() {
    for (const auto& made : ahead_)
        for (const AheadTexture& a : made)
            while (!a.texture->IsAllocated()) {
                if (spread_) return false;
                // A repeatable run's whole build waits, so the avatar arrives on the same frame every time.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
    return true;
}

bool AvatarTextures::AheadFilled() {
    for (std::size_t slot = 0; slot < ahead_.size(); ++slot)
        if (!imageDone_[slot] && !ahead_[slot].empty()) return false;
    for (const auto& texture : filling_)
        while (!texture->IsReady()) {
            if (spread_) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    return true;
}

void AvatarTextures::Release(std::vector<std::shared_ptr<DecodedImage>>& pictures) {
    // Textures still uploading are not in the assets yet.
    for (auto& t : made_) t->Destroy();
    made_.clear();
    for (TextureUpload& u : uploads_) pictures.push_back(std::move(u.image));
    uploads_.clear();
    inFlight_.clear();
    ahead_.clear();
    filling_.clear();
    early_.clear();
    cpu_.reset();
    document_.reset();
}

} // namespace Vrm::Build
