#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

#include <vector>

namespace Vrm {

// Spheres (and capsules) that keep spring-bone tails out of the body. Lives on the bone the spheres follow.
class VRMSpringBoneColliderGroup : public Engine::Component {
public:
    struct SphereCollider {
        Engine::Vector3 offset{0.0f}; // in this object's local space, engine axes
        float radius = 0.0f;          // scaled by the largest axis of the object's world scale
        bool capsule = false;         // VRM 1.0: a capsule from offset to tail
        Engine::Vector3 tail{0.0f};   // in this object's local space
    };

    explicit VRMSpringBoneColliderGroup(Engine::SceneObject& owner);

    std::vector<SphereCollider> colliders;
};

} // namespace Vrm
