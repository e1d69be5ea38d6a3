#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"

#include <cstdint>
#include <list>

namespace Engine {

class Component;

// Steps the running routines once per frame; a routine ends with the component that owns it.
class RoutineScheduler {
public:
    void Start(Component& owner, Routine routine);
    void StopAll(const Component& owner);
    // Marks a new frame: routines started from here on get their next step in the following frame.
    void BeginFrame() { ++frame_; }
    void StepAll();
    // Frees every routine (runtime shutdown).
    void Clear() { running_.clear(); }
    std::size_t Count() const { return running_.size(); }

private:
    struct Running {
        Ref<Component> owner;
        const Component* ownerAddress;
        Routine routine;
        std::uint64_t startFrame;
        bool stopped = false;
    };
    static bool StepSafely(Routine& routine);
    std::list<Running> running_;
    std::uint64_t frame_ = 0;
    const Running* stepping_ = nullptr;
};

} // namespace Engine
