#pragma once

#include "Vrm/SpringBone/SpringBoneSimulation.h"
#include "Vrm/SpringBone/VRMSpringBoneColliderGroup.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Types.h"

#include <string>
#include <vector>

namespace Vrm {

// One bone group (VRM 0.x) or spring (VRM 1.0) of the avatar's secondary motion (hair, skirt,
// accessories); the importer puts these on the avatar's "secondary" object.
//
// It steps in FramePhase::AfterLateUpdate, after every LateUpdate, so it swings from the final
// pose of the frame: the animation and the head and spine rotators.
//
// Frame-rate independence: the tails advance in fixed steps of StepSeconds taken from an
// accumulator of frame time (at most MaxStepsPerFrame a frame; the rest of a longer frame is
// dropped, so a hitch cannot throw the chains). 30 and 60 frames a second therefore run the
// same steps. A frame without a step still turns the bones toward their tails, so they keep
// following their parents.
//
// While the component is disabled or its object inactive nothing moves. When it runs again the
// chains restart from rest, since the avatar may have moved in the meantime.
class VRMSpringBone : public Engine::Component {
public:
    static constexpr float StepSeconds = 1.0f / 60.0f;
    static constexpr int MaxStepsPerFrame = 5;

    explicit VRMSpringBone(Engine::SceneObject& owner);

    std::string comment;
    float stiffnessForce = 1.0f;
    float gravityPower = 0.0f;
    Engine::Vector3 gravityDir{0.0f, -1.0f, 0.0f}; // world, engine axes; not normalised
    float dragForce = 0.4f;
    Engine::Ref<Engine::SceneObject> center; // simulation frame; none: world
    float hitRadius = 0.02f;
    std::vector<Engine::Ref<Engine::SceneObject>> rootBones;
    std::vector<Engine::Ref<VRMSpringBoneColliderGroup>> colliderGroups;
    // A VRM 1.0 spring: its links, each with settings of its own, replace rootBones and the
    // group's settings above.
    std::vector<SpringChainLink> chain;

    // Takes the rest pose from the bones as they are now and builds the chains. Runs by itself
    // before the first step; call it again, with the bones at rest, after changing rootBones.
    void Setup();
    // Bones back to their rest rotations, tails at rest without velocity.
    void Reset();

    // Joints in set-up order: each root, then its descendants depth first.
    std::size_t JointCount() const { return simulation_.JointCount(); }
    Engine::Vector3 TailPosition(std::size_t joint) const;

    void Awake() override;

private:
    void FrameStep();
    void GatherSpheres();
    const Engine::Transform* Centre() const;

    SpringBoneSimulation simulation_;
    std::vector<SpringSphere> spheres_;
    Engine::Ref<Engine::SceneObject> builtCentre_; // the frame the tails are stored in
    bool hadCentre_ = false;
    float accumulator_ = 0.0f;
    bool built_ = false;
    bool paused_ = false;
};

} // namespace Vrm
