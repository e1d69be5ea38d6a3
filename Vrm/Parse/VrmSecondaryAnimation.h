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
};

struct VrmColliderGroup {
    int node = -1; // -1 when the file named a missing node; such a group collides with nothing
    std::vector<VrmSphereCollider> colliders;
};

struct VrmSecondaryAnimation {
    std::vector<VrmSpringBoneGroup> boneGroups;
    std::vector<VrmColliderGroup> colliderGroups;
};

} // namespace Vrm
