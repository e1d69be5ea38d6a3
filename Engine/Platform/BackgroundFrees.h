#pragma once

#include <memory>
#include <utility>

namespace Engine {

class Runtime;
class WorkerPool;

// Frees large CPU-side data (a parsed file, decoded pictures, vertex arrays) on a worker:
// giving megabytes of pages back to the system takes milliseconds, too long inside a frame.
// One serves a runtime (Runtime::Service<BackgroundFrees>()). What it is handed is freed before
// the runtime ends: a job that the pool drops at its end frees it there.
class BackgroundFrees {
public:
    explicit BackgroundFrees(Runtime& runtime);

    // Main thread. Nothing in `garbage` may need the main thread to be freed (GL objects,
    // engine objects). It is freed on a worker when this held the last reference to it.
    template <class T> void Free(T garbage) { Hand(std::make_shared<T>(std::move(garbage))); }
    // Main thread. Trims the heap (TrimHeap) on a worker once every free handed over so far is
    // done, so that their pages go back too.
    void TrimHeapAfterFrees();

private:
    struct Pending;
    void Hand(std::shared_ptr<void> garbage);

    WorkerPool& pool_;
    std::shared_ptr<Pending> pending_;
};

} // namespace Engine
