/*
 * Advances the frame clock by scaled steps and sets up a real-time clock counted from
 * construction.
 */
#include "Engine/Core/Time.h"

namespace Engine {

Time::Time() {
    auto start = std::chrono::steady_clock::now();
    realClock_ = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

void Time::BeginFrame(float step) {
    unscaledDeltaTime_ = step;
    // A step of 0.02 at scale 0.5 adds 0.01.
    deltaTime_ = step * timeScale_;
    time_ += deltaTime_;
    ++frameCount_;
}

} // namespace Engine
