#pragma once

#include "Vrm/Build/DecodedImage.h"
#include "Vrm/Build/MeshAssembly.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class WorkerPool;
}
namespace Vrm {
struct VrmDocument;
}

namespace Vrm::Build {

// The worker half of a build: decodes images (and makes their mip levels) and assembles meshes on the pool, all at
// once; an image whose decode the parse began, or a mesh whose assembly it began, is taken from there. Each result is
// handed over once through its slot; the main thread polls the slots. The jobs hold the stage (and through it the
// document) until they end, so dropping it is always safe.
class CpuStage : public std::enable_shared_from_this<CpuStage> {
public:
    struct ImageJob {
        int image = -1;
        bool mipmaps = false; // make the smaller levels too
        bool srgb = true;     // averaged in linear light; data images (normals, masks) as stored
        int redFrom = 0;      // a mask whose value is in this channel gets it copied into red
    };
    struct MeshJob {
        int mesh = -1;
        int skin = -1; // -1: rigid
    };

    CpuStage(std::shared_ptr<const VrmDocument> document, std::vector<ImageJob> images, std::vector<MeshJob> meshes);
    CpuStage(const CpuStage&) = delete;
    CpuStage& operator=(const CpuStage&) = delete;

    void Start(Engine::WorkerPool& pool);
    // Jobs not yet begun are skipped; running ones finish and their results are dropped.
    void Cancel();

    int ImageIndex(std::size_t slot) const { return images_[slot]->job.image; }
    bool ImageWantsMipmaps(std::size_t slot) const { return images_[slot]->job.mipmaps; }
    bool ImageReady(std::size_t slot) const { return images_[slot]->ready.load(std::memory_order_acquire); }
    std::shared_ptr<DecodedImage> TakeImage(std::size_t slot) { return std::move(images_[slot]->result); }
    // The decoded pixels (level 0) of an image that decoded, before its mip levels are made: they
    // change no more, and a shared picture keeps them alive; its other members (mips, error) are
    // read only once ImageReady.
    bool ImagePixelsReady(std::size_t slot) const { return images_[slot]->pixelsReady.load(std::memory_order_acquire); }
    std::shared_ptr<const DecodedImage> ImagePixels(std::size_t slot) const { return images_[slot]->result; }

    bool MeshReady(std::size_t slot) const { return meshes_[slot]->ready.load(std::memory_order_acquire); }
    // The error text is empty on success.
    AssembledMesh TakeMesh(std::size_t slot, std::string& error);

    // Summed over the workers.
    std::chrono::nanoseconds WorkerTime() const { return std::chrono::nanoseconds(workerNanos_.load()); }

private:
    struct ImageSlot {
        ImageJob job;
        std::shared_ptr<DecodedImage> result = std::make_shared<DecodedImage>();
        std::atomic<bool> pixelsReady{false};
        std::atomic<bool> ready{false};
    };
    struct MeshSlot {
        MeshJob job;
        AssembledMesh result;
        std::string error;
        std::atomic<bool> ready{false};
    };
    void DecodeOne(std::size_t slot);
    // The image's own work once its pixels are there: a mask's channel moved, the mip levels.
    void FinishImage(std::size_t slot, DecodedImage decoded);
    void AssembleOne(std::size_t slot);
    void FinishMesh(std::size_t slot, AssembledMesh mesh, std::string error);

    std::shared_ptr<const VrmDocument> document_;
    Engine::WorkerPool* pool_ = nullptr; // from Start on
    std::vector<std::unique_ptr<ImageSlot>> images_;
    std::vector<std::unique_ptr<MeshSlot>> meshes_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::int64_t> workerNanos_{0};
};

} // namespace Vrm::Build
