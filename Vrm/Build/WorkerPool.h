#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Vrm::Build {

// Threads for the CPU half of imports (image decoding, mesh assembly), one per core, at a lower
// scheduling priority than the main thread so that its frames stay short. One pool
// serves a runtime (Runtime::Service), so it is joined when the runtime goes; jobs still queued
// then are dropped unrun. Jobs must not touch engine objects and must not throw.
class WorkerPool {
public:
    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> job);
    std::size_t ThreadCount() const { return threads_.size(); }

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace Vrm::Build
