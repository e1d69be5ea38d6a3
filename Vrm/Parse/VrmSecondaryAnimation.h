#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Vrm {

// Spring-bone settings. Vectors are in engine axes as stored (the file keeps them left-handed).
struct VrmSpringBoneGroup {
    std::string comment;
    float stiffiness = 1.0f;
    float gravityPower = 0.0f;
    glm::vec3 gravityDir{0.0f, -1.0f, 0.0f};
    float dragForce = 0.4f;
    int center = -1; // node index; -1 simulates in world space
    float hitRadius = 0.02f;
    std::vector<int> bones;          // root node indices, without duplicates
    std::vector<int> colliderGroups; // indices into VrmSecondaryAnimation::colliderGroups
};

struct VrmSphereCollider {
    glm::vec3 offset{0.0f}; // in the node's local space
    float radius = 0.0f;
    bool capsule = false; // VRM 1.0: a capsule from offset to tail
    glm::vec3 tail{0.0f}; // in the node's local space
};

struct VrmColliderGroup {
    int node = -1; // -1 when the file named a missing node; such a group collides with nothing
    std::vector<VrmSphereCollider> colliders;
};

// VRM 1.0: one joint of a chain, with its own settings (they act on the bone it heads).
struct VrmSpringJoint {
    int node = -1;
    float hitRadius = 0.0f;
    float stiffness = 1.0f;
    float gravityPower = 0.0f;
    glm::vec3 gravityDir{0.0f, -1.0f, 0.0f}; // world, engine axes
    float dragForce = 0.5f;
};

// VRM 1.0: a chain of joints, each an ancestor of the next; the last one is only a tail.
struct VrmSpring {
    std::string name;
    std::vector<VrmSpringJoint> joints;
    std::vector<int> colliders; // indices into VrmSecondaryAnimation::colliderGroups
    int center = -1;            // node index; -1 simulates in world space
};

// VRM 0.x fills boneGroups and colliderGroups. VRM 1.0 fills springs, and colliderGroups with
// one entry per collider (the file's collider groups are resolved into each spring's list).
struct VrmSecondaryAnimation {
    std::vector<VrmSpringBoneGroup> boneGroups;
    std::vector<VrmColliderGroup> colliderGroups;
    std::vector<VrmSpring> springs;
};

} // namespace Vrm
