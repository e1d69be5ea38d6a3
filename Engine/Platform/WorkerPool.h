#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

// Worker threads for CPU work off the main thread (image decoding, mesh assembly), one per core
// by default, started as jobs arrive and run below the main thread's priority so its frames stay
// short while every core works. One pool serves a runtime (Runtime::Service<WorkerPool>()).
// Jobs must not touch engine objects: they hand results back with Runtime::Post. Destruction
// drops jobs not yet started and waits for the running ones.
class WorkerPool {
public:
    // 0: one thread per core.
    explicit WorkerPool(unsigned threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> job);
    // Held jobs start only inside WaitIdle. A fixed-step run holds them: a job submitted in a
    // frame could otherwise finish, and deliver, within that frame or after it, as the threads
    // happen to be scheduled.
    void HoldJobs(bool hold);
    // Blocks until every job submitted so far has run (what they posted is then queued), so a
    // fixed-step run sees background work finish on the same frame every time.
    void WaitIdle();
    unsigned ThreadCount() const { return threadCount_; }
    // Runs body(0) to body(count - 1), each once, on the calling thread and on whichever workers
    // are free meanwhile; returns when all have run. It waits only for calls that have begun, so
    // a pool whose threads are all busy (or held) cannot stall it.
    void ForEach(int count, const std::function<void(int)>& body);

private:
    void Run();

    unsigned threadCount_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    bool held_ = false;
    bool draining_ = false;
};

} // namespace Engine
