#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace Engine {

// Frame time. The frame clock (Time(), DeltaTime()) advances by the step the runtime is given
// for each frame, scaled by TimeScale; the real-time clock is independent of both.
class Time {
public:
    using RealClock = std::function<double()>;

    Time();

    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double TimeSinceStart() const { return time_; }
    std::int64_t FrameCount() const { return frameCount_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }

    // Seconds of real time since start-up, unaffected by time scaling.
    double RealtimeSinceStartup() const { return realClock_(); }
    // Tests and deterministic runs replace the wall clock.
    void SetRealClock(RealClock clock) { realClock_ = std::move(clock); }
    // A run that repeats frame for frame (fixed steps, the real-time clock following the frames):
    // work that is spread over frames by a time budget runs to its end in one frame instead.
    bool Repeatable() const { return repeatable_; }
    void SetRepeatable(bool repeatable) { repeatable_ = repeatable; }

    void BeginFrame(float step);

private:
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    std::int64_t frameCount_ = 0;
    float timeScale_ = 1;
    bool repeatable_ = false;
    RealClock realClock_;
};

} // namespace Engine
