#include "Engine/Platform/WorkerPool.h"

#include "Engine/Core/Log.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Engine {

WorkerPool::WorkerPool(unsigned threads)
    : threadCount_(threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        if (threads_.size() < threadCount_) threads_.emplace_back([this] { Run(); });
    }
    wake_.notify_one();
}

void WorkerPool::HoldJobs(bool hold) {
    {
        std::lock_guard lock(mutex_);
        held_ = hold;
    }
    wake_.notify_all();
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    draining_ = true;
    wake_.notify_all();
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && running_ == 0); });
    draining_ = false;
}

void WorkerPool::ForEach(int count, const std::function<void(int)>& body) {
    struct Calls {
        std::atomic<int> next{0};
        int done = 0;
        std::mutex mutex;
        std::condition_variable finished;
    };
    auto calls = std::make_shared<Calls>();
    // A helper that finds nothing left returns without touching `body`, which may be gone by then.
    auto work = [calls, count, &body] {
        for (int i; (i = calls->next++) < count;) {
            body(i);
            std::lock_guard lock(calls->mutex);
            if (++calls->done == count) calls->finished.notify_all();
        }
    };
    for (int i = 1; i < count; ++i) Submit(work);
    work();
    std::unique_lock lock(calls->mutex);
    calls->finished.wait(lock, [&] { return calls->done == count; });
}

void WorkerPool::Run() {
    // A mild step below the main thread: enough to keep its frames short, not so much that
    // workers starve on a machine busy with other processes.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && (!held_ || draining_)); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("worker job failed: ") + e.what());
        } catch (...) {
            Log::Error("worker job failed");
        }
        // The job's captures go before it counts as done: they may hold what its poster frees.
        job = nullptr;
        std::lock_guard lock(mutex_);
        if (--running_ == 0 && jobs_.empty()) idle_.notify_all();
    }
}

} // namespace Engine
