/*
 * Counts the frees handed to the worker pool, so that a wanted heap trim runs after the last of
 * them. Hand raises the count before it submits, and the job drops its garbage before FreeDone
 * lowers it.
 */
#include "Engine/Platform/BackgroundFrees.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Platform/HeapTrim.h"
#include "Engine/Platform/WorkerPool.h"

#include <mutex>

namespace Engine {

// Shared with the jobs, which may run after this service has gone.
struct BackgroundFrees::Pending {
    std::mutex mutex;
    int frees = 0;
    bool trimWanted = false;

    void FreeDone() {
        {
            std::lock_guard lock(mutex);
            // With two frees open and a trim wanted, the first job leaves 1 and returns; the
            // second reaches 0 and trims.
            if (--frees > 0 || !trimWanted) return;
            trimWanted = false;
        }
        // Outside the lock, or Hand could block the main thread meanwhile.
        TrimHeap();
    }
};

BackgroundFrees::BackgroundFrees(Runtime& runtime)
    : pool_(runtime.Service<WorkerPool>()), pending_(std::make_shared<Pending>()) {}

void BackgroundFrees::Hand(std::shared_ptr<void> garbage) {
    {
        std::lock_guard lock(pending_->mutex);
        ++pending_->frees;
    }
    pool_.Submit([pending = pending_, garbage = std::move(garbage)]() mutable {
        garbage.reset();
        pending->FreeDone();
    });
}

void BackgroundFrees::TrimHeapAfterFrees() {
    {
        std::lock_guard lock(pending_->mutex);
        if (pending_->frees > 0) {
            pending_->trimWanted = true;
            return;
        }
    }
    pool_.Submit(&TrimHeap);
}

} // namespace Engine
