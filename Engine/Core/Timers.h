#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

// Cancels a pending one-shot timer; cancelling twice or after it fired does nothing.
class TimerHandle {
public:
    TimerHandle() = default;
    void Cancel();
    bool Pending() const;

private:
    friend class Timers;
    struct State {
        bool cancelled = false;
        bool fired = false;
    };
    explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

// One-shot timers on the frame clock, fired on the main thread with the routine steps.
class Timers {
public:
    TimerHandle After(double seconds, std::function<void()> action);
    // Fires every timer due at `now` (frame-clock seconds), in due order.
    void Fire(double now);
    void SetNow(double now) { now_ = now; }

private:
    struct Entry {
        double due;
        double slack; // the frame clock sums float steps, so it may fall short of `due` by a hair

        std::uint64_t order;
        std::function<void()> action;
        std::shared_ptr<TimerHandle::State> state;
    };
    std::vector<Entry> entries_;
    std::uint64_t nextOrder_ = 0;
    double now_ = 0;
};

} // namespace Engine
