#include "Engine/Routines/RoutineScheduler.h"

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
    running_.push_back({Ref<Component>(owner), &owner, std::move(routine)});
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Only marked here: the routine asking may be the one running right now.
    for (auto& r : running_)
        if (r.ownerAddress == &owner) r.stopped = true;
}

void RoutineScheduler::StepAll() {
    // Routines started during this pass are appended and get their first regular step next frame.
    std::size_t count = running_.size();
    auto it = running_.begin();
    for (std::size_t i = 0; i < count && it != running_.end(); ++i) {
        if (it->stopped || !it->owner || StepSafely(it->routine))
            it = running_.erase(it);
        else
            ++it;
    }
}

} // namespace Engine
