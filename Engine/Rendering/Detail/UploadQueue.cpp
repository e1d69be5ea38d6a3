/*
 * Runs upload jobs on background threads that each try to make an EGL context sharing objects with
 * the device's. Submit appends to a queue under the mutex and wakes one thread; Run takes the
 * oldest job and tells it whether that thread's context is current, so a thread without one still
 * serves the queue. Stop, used by the destructor and by a failed constructor, raises the stop
 * flag, empties the queue and joins.
 */
#include "Engine/Rendering/Detail/UploadQueue.h"

#include "Engine/Core/Log.h"

#include <EGL/eglext.h>

#include <exception>
#include <string>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Engine::Detail {

UploadQueue::UploadQueue(const Share& share, int threads) {
    try {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this, share] { Run(share); });
    } catch (...) {
        // A destructor does not run for a half-built object, and destroying a joinable std::thread
        // ends the program, so the threads already started are joined here.
        Stop();
        throw;
    }
}

UploadQueue::~UploadQueue() { Stop(); }

void UploadQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void UploadQueue::Submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void UploadQueue::Run(Share share) {
    // Like the worker pool's threads: a mild step below the main thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool current = eglBindAPI(EGL_OPENGL_ES_API) == EGL_TRUE;
    if (current && !share.surfaceless) {
        const EGLint attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(share.display, share.config, attribs);
        current = surface != EGL_NO_SURFACE;
    }
    if (current) {
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        context = eglCreateContext(share.display, share.config, share.context, attribs);
        current = context != EGL_NO_CONTEXT && eglMakeCurrent(share.display, surface, surface, context) == EGL_TRUE;
    }
    // The exchange lets only the first failing thread log. The error prints in decimal, so 0x3003
    // shows as 12291.
    if (!current && !failed_.exchange(true, std::memory_order_acq_rel)) {
        Log::Warning("no upload context could be made (EGL error " + std::to_string(eglGetError()) +
                     "): textures upload on the main thread");
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job(current);
        } catch (const std::exception& e) {
            Log::Error(std::string("upload job failed: ") + e.what());
        }
        job = nullptr;
    }
    // A context that is still current is only marked for deletion, so it is unbound first.
    if (current) eglMakeCurrent(share.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(share.display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(share.display, surface);
    eglReleaseThread();
}

} // namespace Engine::Detail
