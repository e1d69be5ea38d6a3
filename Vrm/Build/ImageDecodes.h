#pragma once

#include "Vrm/Build/DecodedImage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Engine {
class WorkerPool;
}
namespace Vrm {
struct VrmDocument;
}

namespace Vrm::Build {

// Every image of a document decoded on the worker pool from the moment the parse has read the
// images, while it goes on with the meshes and the VRM records: the decodes are the longest part
// of an import. A build claims each image once; the rest are dropped. Thread-safe.
class ImageDecodes : public std::enable_shared_from_this<ImageDecodes> {
public:
    // The document's images must stay as they are from now on; the jobs hold the document. The
    // image `skip` (a thumbnail, which the avatar seldom samples) is left to whoever needs it.
    static std::shared_ptr<ImageDecodes> Start(Engine::WorkerPool& pool, std::shared_ptr<const VrmDocument> document,
                                               int skip = -1);

    explicit ImageDecodes(std::size_t count);
    ImageDecodes(const ImageDecodes&) = delete;
    ImageDecodes& operator=(const ImageDecodes&) = delete;

    // Hands the image to `then` once decoded: on the worker that decoded it, or in a job on `pool`
    // when that has happened already. False when the image has no decode here (claimed before,
    // dropped, or out of range): the caller decodes it itself.
    bool Claim(std::size_t image, Engine::WorkerPool& pool, std::function<void(DecodedImage)> then);
    // Images nobody has claimed: decodes not yet begun are skipped, finished ones freed.
    void DropUnclaimed();
    // Decodes not yet begun hand their claimants an error instead.
    void Cancel() { cancelled_.store(true); }

private:
    enum class State { Pending, Decoded, Claimed, Dropped };
    struct Slot {
        State state = State::Pending;
        DecodedImage result;
        std::function<void(DecodedImage)> then;
    };
    void Decode(std::size_t image, const VrmDocument& document);

    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<Slot> slots_;
};

} // namespace Vrm::Build
