#pragma once

#include <EGL/egl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Engine::Detail {

// A thread with a GL context of its own in the device's share group, for uploads whose driver
// work would hold a frame: making a large texture's storage (which the software rasteriser
// zeroes, page by fresh page) and filling it. Jobs run in order, each told whether the thread's
// context is current; one that is not leaves its work to the main thread.
class UploadQueue {
public:
    struct Share {
        EGLDisplay display = EGL_NO_DISPLAY;
        EGLContext context = EGL_NO_CONTEXT; // the device's
        EGLConfig config = nullptr;          // the device's context's (EGL_NO_CONFIG_KHR for none)
        bool surfaceless = false;            // else a 1x1 pbuffer of that config
    };
    // The thread starts making its context at once; jobs submitted before it is ready wait.
    explicit UploadQueue(const Share& share);
    // Drops the jobs not begun and waits for the running one.
    ~UploadQueue();
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    using Job = std::function<void(bool contextCurrent)>;
    void Submit(Job job);
    // True once the thread found it could not make its context.
    bool Failed() const { return failed_.load(std::memory_order_acquire); }

private:
    void Run(Share share);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

} // namespace Engine::Detail
