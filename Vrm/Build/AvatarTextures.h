#pragma once

#include "Vrm/Build/BuiltAssets.h"
#include "Vrm/Build/CpuStage.h"
#include "Vrm/Build/DecodedImage.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Engine {
class Runtime;
class Texture2D;
} // namespace Engine

namespace Vrm {
struct VrmDocument;
}

namespace Vrm::Build {

// The avatar build's textures: only those the materials sample, one per image and sampling, a
// colour and a data one where an image serves both. With an upload thread they are made at the
// start from the images' headers, so that the materials can take them at once, and filled as each
// decode ends (the top level first, the smaller levels once made); without one, written a strip
// of rows a step on the main thread as the pictures arrive, their storage made ahead meanwhile.
// An image that does not decode leaves its materials sampling white. Main thread only.
class AvatarTextures {
public:
    AvatarTextures(Engine::Runtime& runtime, std::shared_ptr<const VrmDocument> document, BuiltAssets& assets);
    AvatarTextures(const AvatarTextures&) = delete;
    AvatarTextures& operator=(const AvatarTextures&) = delete;

    // The images to decode (none without a device); sizes the assets' texture slots.
    std::vector<CpuStage::ImageJob> Plan(bool device);
    // Once the CPU stage decodes the planned images; `background`: the upload thread writes.
    void Start(std::shared_ptr<CpuStage> cpu, bool background);
    // At each build step's start: a repeatable run's whole build (`spread` false) waits where a
    // frame's part would come back later.
    void BeginStep(std::chrono::steady_clock::time_point start, bool spread);
    // The textures the materials wait for (those not made ahead) until `deadline`; true once all
    // are in the assets.
    bool Step(std::chrono::steady_clock::time_point deadline);
    // Those made ahead: their storage made (the first draws bind them), their pixels written.
    bool AheadAllocated();
    bool AheadFilled();
    // Frees every texture made; hands over the pictures still held.
    void Release(std::vector<std::shared_ptr<DecodedImage>>& pictures);

private:
    void MakeTextures(std::size_t slot);
    void MakeAhead();
    void FillAhead();
    bool AllocateAhead();

    struct TextureUpload {
        std::shared_ptr<DecodedImage> image;
        std::shared_ptr<Engine::Texture2D> texture;
        std::vector<std::size_t> textures; // slots of BuiltAssets::textures it serves
        int level = 0;
        int row = 0;
    };
    // Textures made for images still decoding, their storage allocated ahead (by slot).
    struct EarlyTexture {
        std::shared_ptr<Engine::Texture2D> texture;
        int levelsMade = 0;
    };
    struct AheadTexture {
        std::shared_ptr<Engine::Texture2D> texture;
        std::vector<std::size_t> textures; // slots of BuiltAssets::textures it serves
    };

    Engine::Runtime& runtime_;
    std::shared_ptr<const VrmDocument> document_;
    BuiltAssets& assets_;
    std::shared_ptr<CpuStage> cpu_;
    bool background_ = false;
    std::chrono::steady_clock::time_point stepStart_;
    bool spread_ = true;
    std::vector<std::uint8_t> textureUse_; // by document texture: UseColour | UseData
    std::vector<bool> imageDone_;          // by image slot
    std::vector<EarlyTexture> early_;
    std::vector<std::vector<AheadTexture>> ahead_; // by image slot; empty where the header was unreadable
    std::vector<bool> levelZeroGiven_;
    std::vector<std::shared_ptr<Engine::Texture2D>> filling_; // pixels written on the upload thread
    std::deque<TextureUpload> uploads_;
    std::vector<TextureUpload> inFlight_;                  // written on the upload thread
    std::vector<std::shared_ptr<Engine::Texture2D>> made_; // every texture made, uploaded or not
};

} // namespace Vrm::Build
