#include "Engine/Core/RoutineScheduler.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"

namespace Engine {

namespace {

template <class Fn> bool Guard(Fn&& fn) {
    try {
        return fn();
    } catch (const std::exception& e) {
        Log::Exception(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Exception("routine failed with an unknown error");
    }
    return true;
}

} // namespace

bool RoutineScheduler::StepSafely(Routine& routine) {
    return Guard([&] { return routine.Step(); });
}

void RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine) return;
    if (Guard([&] { return routine.StepFirst(); })) return;
    running_.push_back({Ref<Component>(owner), &owner, std::move(routine), frame_});
}

void RoutineScheduler::StopAll(const Component& owner) {
    // The routine being stepped may be the one asking: it is only marked and goes after its step.
    // Every other one is freed now, while the objects its frame refers to still exist.
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->ownerAddress != &owner) {
            ++it;
        } else if (&*it == stepping_) {
            it->stopped = true;
            ++it;
        } else {
            it = running_.erase(it);
        }
    }
}

void RoutineScheduler::StepAll() {
    // A routine started in this frame already ran its first step; its next one is next frame.
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->startFrame == frame_ && !it->stopped && it->owner) {
            ++it;
            continue;
        }
        bool ended = it->stopped || !it->owner;
        if (!ended) {
            stepping_ = &*it;
            ended = StepSafely(it->routine) || it->stopped;
            stepping_ = nullptr;
        }
        it = ended ? running_.erase(it) : std::next(it);
    }
}

} // namespace Engine
