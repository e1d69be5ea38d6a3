/*
 * Runs submitted jobs on a fixed set of threads that share one queue. Submit appends under the
 * mutex and wakes one thread; Run takes from the front, so jobs start in the order they came.
 */
#include "Vrm/Build/WorkerPool.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Vrm::Build {

WorkerPool::WorkerPool() {
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A job already running is still finished before the join returns.
        jobs_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::Run() {
    // Below the main thread, which must keep its frames short while every core decodes.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Called with the lock released, so other threads can queue and take jobs meanwhile.
        job();
    }
}

} // namespace Vrm::Build
