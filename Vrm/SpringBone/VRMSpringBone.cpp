/*
 * Turns uneven frame time into fixed simulation steps for one group of chains. Awake registers
 * FrameStep, which builds the chains on first use and resets them after a pause or a change of
 * centre. It then either gathers the colliders and steps, or only poses the bones. The simulation
 * gets builtCentre_, not the public center, so stored tails are read in the frame they were
 * written in.
 */
#include "Vrm/SpringBone/VRMSpringBone.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace Vrm {

namespace {
// Frame steps are sums of floats; a step that is short by rounding still counts.
constexpr float StepTolerance = 1e-4f;
} // namespace

VRMSpringBone::VRMSpringBone(Engine::SceneObject& owner) : Component(owner) {}

void VRMSpringBone::Awake() {
    GetRuntime().AddSystem(
        Engine::FramePhase::AfterLateUpdate, [this] { FrameStep(); },
        Engine::Ref<Engine::Object>(static_cast<Engine::Object*>(this)));
}

const Engine::Transform* VRMSpringBone::Centre() const {
    Engine::SceneObject* c = builtCentre_.Get();
    return c ? &c->GetTransform() : nullptr;
}

void VRMSpringBone::Setup() {
    builtCentre_ = center;
    // Remembered so that FrameStep can tell a centre that has gone from one that was never set.
    hadCentre_ = static_cast<bool>(builtCentre_);
    if (!chain.empty()) simulation_.BuildChain(chain, Centre());
    else simulation_.Build(rootBones, Centre());
    std::size_t colliders = 0;
    for (const auto& group : colliderGroups)
        if (group) colliders += group->colliders.size();
    // Room for the current colliders, so GatherSpheres need not grow the list while they stay as
    // many.
    spheres_.reserve(colliders);
    accumulator_ = 0.0f;
    built_ = true;
}

void VRMSpringBone::Reset() {
    if (!built_) {
        Setup();
        return;
    }
    builtCentre_ = center;
    hadCentre_ = static_cast<bool>(builtCentre_);
    simulation_.Reset(Centre());
    accumulator_ = 0.0f;
}

Engine::Vector3 VRMSpringBone::TailPosition(std::size_t joint) const {
    return simulation_.TailPosition(joint, Centre());
}

void VRMSpringBone::GatherSpheres() {
    spheres_.clear();
    for (const auto& ref : colliderGroups) {
        VRMSpringBoneColliderGroup* group = ref.Get();
        if (!group) continue;
        Engine::Matrix4 world = group->GetTransform().LocalToWorldMatrix();
        float scale = Engine::Math::LargestAxisScale(world);
        for (const auto& c : group->colliders) {
            const Engine::Vector3 centre(world * Engine::Vector4(c.offset, 1.0f));
            const Engine::Vector3 tail = c.capsule ? Engine::Vector3(world * Engine::Vector4(c.tail, 1.0f)) : centre;
            spheres_.push_back({centre, c.radius * scale, tail});
        }
    }
}

void VRMSpringBone::FrameStep() {
    if (!IsActiveAndEnabled()) {
        paused_ = true;
        return;
    }
    // If the centre has gone, both references give null and compare equal; hadCentre_ catches
    // that. Reset then clears it, so the restart happens once.
    bool centreChanged = center.Get() != builtCentre_.Get() || (hadCentre_ && !builtCentre_);
    if (!built_) Setup();
    else if (paused_ || centreChanged) Reset();
    paused_ = false;

    float dt = GetRuntime().GetTime().DeltaTime();
    if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    // A frame of 0.2 s is cut to 5/60, about 0.083 s, and so gives five steps.
    accumulator_ = std::min(accumulator_ + dt, StepSeconds * MaxStepsPerFrame);
    // At 120 frames a second, every other frame ends here.
    if (accumulator_ < StepSeconds - StepTolerance) {
        simulation_.Pose(Centre());
        return;
    }
    GatherSpheres();
    // Filled by position, so the order must match the fields of SpringParameters.
    SpringParameters parameters{stiffnessForce, gravityPower, gravityDir, dragForce, hitRadius};
    while (accumulator_ >= StepSeconds - StepTolerance) {
        simulation_.Step(parameters, spheres_, Centre(), StepSeconds);
        // The tolerance can leave this slightly below zero; the debt carries into the next frame,
        // so no time is gained.
        accumulator_ -= StepSeconds;
    }
}

} // namespace Vrm
