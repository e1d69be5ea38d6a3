/*
 * Decodes a document's images as pool jobs and passes each picture to at most one claimant. Start
 * queues a Decode for each usable image; Decode and Claim then meet in that image's slot, and
 * whichever comes second sends the picture on. The mutex guards the slots, while decoding and
 * callbacks run outside it, so a callback may claim again without deadlock. Each job shares
 * ownership of this object and the document, which keeps both alive until the last job ends.
 */
#include "Vrm/Build/ImageDecodes.h"

#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Parse/VrmDocument.h"

#include <algorithm>
#include <numeric>

namespace Vrm::Build {

std::shared_ptr<ImageDecodes> ImageDecodes::Start(Engine::WorkerPool& pool, std::shared_ptr<const VrmDocument> document,
                                                  int skip) {
    auto decodes = std::make_shared<ImageDecodes>(document->images.size());
    // Largest first, so the last to finish is a short one.
    std::vector<std::size_t> order(document->images.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return document->images[a].bytes.size() > document->images[b].bytes.size();
    });
    for (const std::size_t image : order) {
        // Claim answers false for these, so their user decodes them itself. No lock is needed:
        // running jobs touch only their own slots, and no caller has the object yet.
        if (document->images[image].bytes.empty() || static_cast<int>(image) == skip) {
            decodes->slots_[image].state = State::Dropped;
            continue;
        }
        pool.Submit([decodes, document, image] { decodes->Decode(image, *document); });
    }
    return decodes;
}

ImageDecodes::ImageDecodes(std::size_t count) : slots_(count) {}

void ImageDecodes::Decode(std::size_t image, const VrmDocument& document) {
    {
        std::lock_guard lock(mutex_);
        if (slots_[image].state == State::Dropped) return;
    }
    DecodedImage result;
    try {
        if (cancelled_.load()) result.error = "cancelled";
        else result = DecodeImage(document.images[image].bytes);
    } catch (const std::exception& e) {
        result = {};
        result.error = e.what(); // out of memory for the pixels
    }
    std::function<void(DecodedImage)> then;
    {
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[image];
        if (slot.state == State::Dropped) return;
        if (slot.state == State::Pending) {
            slot.result = std::move(result);
            slot.state = State::Decoded;
            return;
        }
        then = std::move(slot.then); // claimed while decoding
    }
    then(std::move(result));
}

bool ImageDecodes::Claim(std::size_t image, Engine::WorkerPool& pool, std::function<void(DecodedImage)> then) {
    std::lock_guard lock(mutex_);
    if (image >= slots_.size()) return false;
    Slot& slot = slots_[image];
    switch (slot.state) {
    case State::Pending:
        slot.state = State::Claimed;
        slot.then = std::move(then);
        return true;
    case State::Decoded: {
        slot.state = State::Claimed;
        // A DecodedImage cannot be copied; the shared pointer keeps the lambda copyable and lets
        // its const call operator still move the image out.
        auto result = std::make_shared<DecodedImage>(std::move(slot.result));
        pool.Submit([then = std::move(then), result] { then(std::move(*result)); });
        return true;
    }
    case State::Claimed:
    case State::Dropped: return false;
    }
    return false;
}

void ImageDecodes::DropUnclaimed() {
    std::vector<DecodedImage> freed; // freed outside the lock
    // Declared after `freed` so that it is destroyed first: the lock is released before the pixels
    // are freed.
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_) {
        if (slot.state == State::Decoded) freed.push_back(std::move(slot.result));
        // A claimed slot keeps its state, because its Decode may still have to find the callback
        // there.
        if (slot.state != State::Claimed) slot.state = State::Dropped;
    }
}

} // namespace Vrm::Build
