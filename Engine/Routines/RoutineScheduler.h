#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Routines/Routine.h"

#include <list>

namespace Engine {

class Component;

// Steps the running routines once per frame; a routine ends with the component that owns it.
class RoutineScheduler {
public:
    void Start(Component& owner, Routine routine);
    void StopAll(const Component& owner);
    void StepAll();
    std::size_t Count() const { return running_.size(); }

private:
    struct Running {
        Ref<Component> owner;
        const Component* ownerAddress;
        Routine routine;
        bool stopped = false;
    };
    static bool StepSafely(Routine& routine);
    std::list<Running> running_;
};

} // namespace Engine
