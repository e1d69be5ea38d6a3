/*
 * Runs a build's image and mesh jobs on the worker pool and publishes each result through its own
 * slot. A job comes either from work the parse began, by way of Claim, or from a fresh pool task;
 * both paths end in FinishImage or FinishMesh, which write the slot and then set its ready flag.
 * That flag is the only handover: the release store pairs with the poller's acquire load, so a
 * slot is read only after it. Cancelled and failed jobs set it too, with an error text.
 */
#include "Vrm/Build/CpuStage.h"

#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Build/ImageDecodes.h"
#include "Vrm/Build/MeshAssemblies.h"
#include "Vrm/Build/MipChain.h"
#include "Vrm/Parse/VrmDocument.h"

#include <algorithm>
#include <numeric>

namespace Vrm::Build {

namespace {

// Adds the elapsed time of its scope to the sum when destroyed, so a scope left by an exception is
// counted as well.
class WorkTimer {
public:
    explicit WorkTimer(std::atomic<std::int64_t>& sum) : sum_(sum), start_(std::chrono::steady_clock::now()) {}
    ~WorkTimer() {
        sum_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::atomic<std::int64_t>& sum_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace

CpuStage::CpuStage(std::shared_ptr<const VrmDocument> document, std::vector<ImageJob> images,
                   std::vector<MeshJob> meshes)
    : document_(std::move(document)) {
    for (const ImageJob& job : images) {
        // Slots are held by pointer because their atomics can't be moved when the vector grows.
        images_.push_back(std::make_unique<ImageSlot>());
        images_.back()->job = job;
    }
    for (const MeshJob& job : meshes) {
        meshes_.push_back(std::make_unique<MeshSlot>());
        meshes_.back()->job = job;
    }
}

void CpuStage::Start(Engine::WorkerPool& pool) {
    // Largest work first, so the last job to finish is a short one.
    std::vector<std::size_t> order(images_.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    auto encodedSize = [&](std::size_t slot) {
        return document_->images[static_cast<std::size_t>(images_[slot]->job.image)].bytes.size();
    };
    // Encoded size stands in for decoding time; sizes 10, 40, 40 give the order 1, 2, 0, equal
    // ones keeping their order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return encodedSize(a) > encodedSize(b); });
    // Set before any job is handed out, since the finishing work reads it on a worker.
    pool_ = &pool;
    // Needs a stage already owned by a shared_ptr, so this can't move into the constructor.
    auto self = shared_from_this();
    const auto& early = document_->imageDecodes;
    for (std::size_t slot : order) {
        const auto image = static_cast<std::size_t>(images_[slot]->job.image);
        if (early && early->Claim(image, pool, [self, slot](DecodedImage d) { self->FinishImage(slot, std::move(d)); }))
            continue;
        pool.Submit([self, slot] { self->DecodeOne(slot); });
    }
    // Only after the loop, when every image job has had its chance to claim.
    if (early) early->DropUnclaimed();
    const auto& assembled = document_->meshAssemblies;
    for (std::size_t slot = 0; slot < meshes_.size(); ++slot) {
        const MeshJob& job = meshes_[slot]->job;
        if (assembled && assembled->Claim(job.mesh, job.skin, [self, slot](AssembledMesh mesh, std::string error) {
                self->FinishMesh(slot, std::move(mesh), std::move(error));
            }))
            continue;
        pool.Submit([self, slot] { self->AssembleOne(slot); });
    }
    if (assembled) assembled->DropUnclaimed();
}

void CpuStage::Cancel() {
    cancelled_.store(true);
    if (document_->imageDecodes) document_->imageDecodes->Cancel();
    if (document_->meshAssemblies) document_->meshAssemblies->Cancel();
}

void CpuStage::DecodeOne(std::size_t slot) {
    DecodedImage decoded;
    if (cancelled_.load()) {
        decoded.error = "cancelled";
    } else {
        WorkTimer timer(workerNanos_);
        try {
            decoded = DecodeImage(document_->images[static_cast<std::size_t>(images_[slot]->job.image)].bytes);
        } catch (const std::exception& e) {
            // Clears whatever was there, so the error comes with no pixels.
            decoded = {};
            decoded.error = e.what(); // out of memory for the pixels
        }
    }
    FinishImage(slot, std::move(decoded));
}

void CpuStage::FinishImage(std::size_t slot, DecodedImage decoded) {
    ImageSlot& s = *images_[slot];
    DecodedImage& result = *s.result;
    result = std::move(decoded);
    // A cancel that came during the decode drops the pixels before any reader is told of them.
    if (result.error.empty() && cancelled_.load()) {
        result = {};
        result.error = "cancelled";
    } else if (result.error.empty()) {
        WorkTimer timer(workerNanos_);
        if (s.job.redFrom > 0 && s.job.redFrom < 4) {
            std::uint8_t* p = result.pixels.get();
            const std::size_t n = static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height);
            // With redFrom 2, the pixel (10, 20, 30, 255) becomes (30, 20, 30, 255); the other
            // channels stay.
            for (std::size_t i = 0; i < n; ++i) p[i * 4] = p[i * 4 + std::size_t(s.job.redFrom)];
        }
        // Level 0 can be written while the smaller levels are made from it.
        s.pixelsReady.store(true, std::memory_order_release);
        try {
            if (s.job.mipmaps && !cancelled_.load())
                result.mips = MakeMipChain(
                    result.Rgba(), result.width, result.height, s.job.srgb,
                    [this](int count, const std::function<void(int)>& body) { pool_->ForEach(count, body); });
        } catch (const std::exception& e) {
            // pixelsReady is already set here, so a reader of the early pixels still has to check
            // the error once the slot is ready.
            result.error = e.what(); // out of memory for the pixels
        }
    }
    // Must stay the last step: from here on the main thread may take the picture away.
    s.ready.store(true, std::memory_order_release);
}

void CpuStage::AssembleOne(std::size_t slot) {
    AssembledMesh result;
    std::string error;
    if (cancelled_.load()) {
        error = "cancelled";
    } else {
        WorkTimer timer(workerNanos_);
        const MeshJob& job = meshes_[slot]->job;
        result = TryAssembleMesh(*document_, job.mesh, job.skin, pool_, error);
    }
    FinishMesh(slot, std::move(result), std::move(error));
}

void CpuStage::FinishMesh(std::size_t slot, AssembledMesh mesh, std::string error) {
    MeshSlot& s = *meshes_[slot];
    s.result = std::move(mesh);
    s.error = std::move(error);
    // An error from the assembly itself is kept; only a good mesh is replaced by the cancelled
    // result.
    if (s.error.empty() && cancelled_.load()) {
        s.result = {};
        s.error = "cancelled";
    }
    s.ready.store(true, std::memory_order_release);
}

// Call once MeshReady is true: the mesh is moved out, while the error is copied and stays in the
// slot.
AssembledMesh CpuStage::TakeMesh(std::size_t slot, std::string& error) {
    error = meshes_[slot]->error;
    return std::move(meshes_[slot]->result);
}

} // namespace Vrm::Build
