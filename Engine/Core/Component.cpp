/*
 * Forwards a component's requests to its owner and the runtime's routine scheduler, and turns
 * changes of the enabled flag into OnEnable and OnDisable calls.
 */
#include "Engine/Core/Component.h"

#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

Component::Component(SceneObject& owner) : owner_(owner) {}

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_.GetTransform(); }
Runtime& Component::GetRuntime() const { return owner_.GetRuntime(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Before Awake, or while the object is inactive, just the flag changes. It is set before the
    // hooks run, so they see the new value.
    if (!awoken_ || !owner_.ActiveInHierarchy()) return;
    if (enabled) OnEnable();
    else OnDisable();
}

bool Component::IsActiveAndEnabled() const { return enabled_ && owner_.ActiveInHierarchy() && !IsDestroyRequested(); }

void Component::StartRoutine(Routine routine) { GetRuntime().Routines().Start(*this, std::move(routine)); }

void Component::StopAllRoutines() { GetRuntime().Routines().StopAll(*this); }

} // namespace Engine
