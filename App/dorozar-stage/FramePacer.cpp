/*
 * Decides when a frame may start and what time step it gets. due_ is the next start on the steady
 * clock: EndFrame moves it in a real-time run, StartFrame in a fixed-step run that waits. After
 * ClockTheStage, each frame goes through SetWaiting, StartFrame, the frame itself and EndFrame, in
 * that order.
 */
#include "FramePacer.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Platform/WorkerPool.h"
#include "Engine/Screen/Application.h"

#include <algorithm>
#include <thread>

namespace {

FramePacer::Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

// With previous_ one step before due_, the first real-time step is at least one frame long rather
// than near zero.
FramePacer::FramePacer(double fps, bool realtime)
    : fps_(fps), realtime_(realtime), fixedStep_(static_cast<float>(1.0 / fps)), fixedDuration_(Seconds(fixedStep_)),
      due_(Clock::now()), previous_(due_ - fixedDuration_) {}

void FramePacer::ClockTheStage(Engine::Runtime& runtime) {
    if (realtime_) return;
    runtime.GetTime().SetRealClock([this] { return simulatedSeconds_; });
    runtime.GetTime().SetRepeatable(true);
    runtime.Service<Engine::WorkerPool>().HoldJobs(true);
}

void FramePacer::SetWaiting(bool waiting) {
    waiting_ = waiting;
    if (!waiting) {
        waitingSince_.reset();
    } else if (!waitingSince_) {
        waitingSince_ = Clock::now();
        // The pace starts from now; a due_ left from an earlier wait would make frames rush to
        // catch up.
        if (!realtime_) due_ = *waitingSince_;
    }
}

bool FramePacer::WaitedTooLong() const { return waitingSince_ && Clock::now() - *waitingSince_ > MaxWait; }

float FramePacer::StartFrame(Engine::Runtime& runtime) {
    simulatedSeconds_ += fixedStep_;
    if (realtime_) {
        std::this_thread::sleep_until(due_);
        const auto now = Clock::now();
        const float step = std::chrono::duration<float>(now - previous_).count();
        previous_ = now;
        return step;
    }
    if (waiting_) {
        std::this_thread::sleep_until(due_);
        due_ += fixedDuration_;
    }
    // Background work (imports, image loads) runs between frames, so what it delivers arrives on
    // the same frame every time.
    runtime.Service<Engine::WorkerPool>().WaitIdle();
    return fixedStep_;
}

void FramePacer::EndFrame(Engine::Runtime& runtime) {
    if (!realtime_) return;
    // The performance mode sets the pace, so it is read after every frame.
    const int target = Engine::Application::Of(runtime).TargetFrameRate();
    const double rate = target > 0 ? target : fps_;
    // At 50 fps, a frame due at 100 ms that ends at 135 ms makes the next one due at 135, not 120.
    due_ = std::max(due_ + Seconds(1.0 / rate), Clock::now());
}
