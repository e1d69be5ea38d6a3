#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Types.h"

namespace Vrm {

struct SpringParameters {
    float stiffness = 1.0f;
    float gravityPower = 0.0f;
    Engine::Vector3 gravityDir{0.0f, -1.0f, 0.0f}; // not normalised, as stored in the file
    float drag = 0.4f;
    float hitRadius = 0.02f;
};

// One simulated bone: its rest pose, and a tail point that swings behind it.
struct SpringJoint {
    Engine::Ref<Engine::SceneObject> bone;
    int parent = -1; // index of the parent joint; -1 when the bone's parent is not simulated here

    // Rest pose, captured once.
    Engine::Quaternion restLocalRotation = Engine::IdentityQuaternion();
    Engine::Vector3 localTail{0.0f};            // tail point in the bone's local space
    Engine::Vector3 boneAxis{0.0f, 1.0f, 0.0f}; // unit direction of localTail
    float length = 0.0f;                        // world distance from head to tail
    bool fixed = false;                         // zero length: no direction, keeps its rest rotation
    bool ownParameters = false;                 // a VRM 1.0 joint: `parameters` instead of the group's
    SpringParameters parameters;

    // Tail positions in the simulation frame (the centre's space, or world without a centre).
    Engine::Vector3 currentTail{0.0f};
    Engine::Vector3 previousTail{0.0f};

    // The bone's world placement after its rotation was written this pass; children read it
    // (a pass keeps it up to date only for joints that have a child joint).
    Engine::Matrix4 world{1.0f};
    Engine::Quaternion worldRotation = Engine::IdentityQuaternion();
    bool placed = false;
    bool parentOfJoint = false;
};

} // namespace Vrm
