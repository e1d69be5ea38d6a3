#pragma once

// Internal to Engine/Net: the thread that moves the transfers of one runtime, so that they go
// on between frames. It owns a libcurl multi handle; the main thread hands it transfers to
// start or cancel, and reads their progress and end marks at the start of its frames.

#include "Engine/Net/Detail/Transfer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine::Detail {

class Network {
public:
    Network();
    // Stops the thread; transfers still on it end as connection errors.
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Any thread.
    void Start(std::shared_ptr<Transfer> transfer);
    // Takes a transfer off before it finished; it is then never marked finished.
    void Cancel(std::shared_ptr<Transfer> transfer);
    // How often a transfer has moved or ended so far.
    std::uint64_t Events() const;
    // Sleeps until Events() passes `seen` or `timeout` ran out.
    void WaitForEvent(std::uint64_t seen, std::chrono::milliseconds timeout);

private:
    void Run();
    void TakeRequests();
    void CollectEnded();
    void Notify();

    CURLM* multi_;
    // The thread's own.
    std::vector<std::shared_ptr<Transfer>> attached_;

    mutable std::mutex mutex_;
    std::condition_variable moved_;
    std::vector<std::shared_ptr<Transfer>> starting_, cancelling_;
    std::uint64_t events_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the rest is in place
};

} // namespace Engine::Detail
