#pragma once

#include <EGL/egl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine::Detail {

// A few threads, each with a GL context of its own in the device's share group, for uploads whose
// driver work would hold a frame: making a large texture's storage (which the software rasteriser
// zeroes, page by fresh page) and filling it. Jobs are independent: each goes, in the order
// submitted, to whichever thread is free, and is told whether that thread's context is current;
// one that is not leaves its work to the main thread.
class UploadQueue {
public:
    struct Share {
        EGLDisplay display = EGL_NO_DISPLAY;
        EGLContext context = EGL_NO_CONTEXT; // the device's
        EGLConfig config = nullptr;          // the device's context's (EGL_NO_CONFIG_KHR for none)
        bool surfaceless = false;            // else a 1x1 pbuffer of that config
    };
    // Three: the large sample's import is about a fifth shorter with two than with one, a little
    // shorter again with three (its three big textures at once), and no shorter with four; a
    // phone has few big cores to give them.
    static constexpr int DefaultThreads = 3;

    // The threads start making their contexts at once; jobs submitted before one is ready wait.
    explicit UploadQueue(const Share& share, int threads = DefaultThreads);
    // Drops the jobs not begun and waits for the running ones.
    ~UploadQueue();
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    using Job = std::function<void(bool contextCurrent)>;
    void Submit(Job job);
    // True once a thread found it could not make its context.
    bool Failed() const { return failed_.load(std::memory_order_acquire); }

private:
    void Run(Share share);
    void Stop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::vector<std::thread> threads_;
};

} // namespace Engine::Detail
