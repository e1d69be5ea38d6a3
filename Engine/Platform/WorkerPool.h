#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

// A few worker threads for CPU work off the main thread (image decoding). Threads start with
// the first job. Jobs must not touch engine objects: they hand results back with Runtime::Post.
// Destruction drops jobs not yet started and waits for the running ones.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads = 2);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> job);

private:
    void Run();

    unsigned threadCount_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace Engine
