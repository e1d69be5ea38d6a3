#pragma once

#include <chrono>
#include <optional>

namespace Engine {
class Runtime;
}

// When each frame of a run starts and how far it moves the stage's clock.
//
// A fixed-step run steps by 1 / fps and runs as fast as it can, except while a script line waits
// for a bridge call: what that waits for moves in real time, so frames are then paced by the
// wall clock. Its real-time clock follows the frames, and background work runs between frames
// (held while a frame runs, done before the next starts), so a run repeats exactly. A real-time run sleeps until each
// frame is due, at the pace the stage asks for, and steps by the time that passed.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // How long a script line may wait for a bridge call before the run gives up on it.
    static constexpr std::chrono::seconds MaxWait{60};

    FramePacer(double fps, bool realtime);
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // Gives a fixed-step run's stage the frames' clock as its real-time clock. The pacer outlives
    // the stage.
    void ClockTheStage(Engine::Runtime& runtime);

    // At each frame's start, before StartFrame: whether a script line waits for a bridge call.
    void SetWaiting(bool waiting);
    // Whether the current wait has lasted longer than MaxWait.
    bool WaitedTooLong() const;

    // Waits until the frame may start; the step to run it with.
    float StartFrame(Engine::Runtime& runtime);
    // After the frame: a real-time run's next frame is due at the stage's target frame rate (the
    // run's fps when it sets none), and a late frame delays the next one instead of bunching
    // frames to catch up.
    void EndFrame(Engine::Runtime& runtime);

private:
    double fps_;
    bool realtime_;
    float fixedStep_;
    Clock::duration fixedDuration_;
    double simulatedSeconds_ = 0;
    Clock::time_point due_;
    Clock::time_point previous_;
    bool waiting_ = false;
    std::optional<Clock::time_point> waitingSince_;
};
