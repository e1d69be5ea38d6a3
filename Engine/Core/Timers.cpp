/*
 * Runs one-shot actions once the frame clock reaches their due time. After stores an entry and
 * returns a handle that shares its state, so Cancel just sets a flag for Fire to read.
 */
#include "Engine/Core/Timers.h"

#include "Engine/Core/Log.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Engine {

void TimerHandle::Cancel() {
    if (state_) state_->cancelled = true;
}

bool TimerHandle::Pending() const { return state_ && !state_->cancelled && !state_->fired; }

TimerHandle Timers::After(double seconds, std::function<void()> action) {
    auto state = std::make_shared<TimerHandle::State>();
    // Float steps are off by at most ~1e-7 of the time they add up to; a frame is far longer.
    const double slack = 1e-6 + 1e-6 * std::abs(seconds);
    entries_.push_back({now_ + seconds, slack, nextOrder_++, std::move(action), state});
    return TimerHandle(state);
}

void Timers::Fire(double now) {
    now_ = now;
    std::vector<Entry> due;
    // Entries still to come stay in front; due and cancelled ones go behind the split and leave
    // the list together.
    auto split = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !(e.due <= now + e.slack) && !e.state->cancelled;
    });
    // Actions run from this separate list, so one may call After safely; the new timer waits for a
    // later Fire, even with zero delay.
    std::move(split, entries_.end(), std::back_inserter(due));
    entries_.erase(split, entries_.end());
    std::sort(due.begin(), due.end(),
              [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& e : due) {
        // An earlier action in this same pass may have cancelled this one.
        if (e.state->cancelled) continue;
        e.state->fired = true;
        try {
            e.action();
        } catch (const std::exception& ex) {
            Log::Exception(std::string("timer action failed: ") + ex.what());
        } catch (...) {
            Log::Exception("timer action failed with an unknown error");
        }
    }
}

} // namespace Engine
