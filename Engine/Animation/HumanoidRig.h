#pragma once

#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Animation/HumanoidPose.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Types.h"

#include <array>
#include <vector>

namespace Engine {

using HumanoidBoneMap = std::array<Ref<SceneObject>, HumanBoneCount>;

// The humanoid bones of one avatar and their rest pose, and the mapping of rig-independent
// poses onto them.
//
// A pose rotation q of a bone (see HumanoidPose) becomes
//     localRotation = restLocalRotation * inverse(R) * q * R
// where R is the bone's rest rotation relative to the avatar root. For a rig whose bones have
// no rest rotation (well-formed VRM 0.x) this is just q; for other rigs it turns the bone as a
// bone with the identity rest orientation would turn, so one clip drives every T-pose rig.
//
// Grounding: the lowest of the foot contact points (each foot's heel, below the ankle at the
// toes' rest height, and its toes) is kept at its rest height by moving the hips vertically.
class HumanoidRig {
public:
    HumanoidRig() = default;
    // Captures the rest pose of `bones` relative to `root` as they are now.
    HumanoidRig(Transform& root, const HumanoidBoneMap& bones);

    Transform* Bone(HumanBodyBones bone) const;
    bool HasHips() const { return Bone(HumanBodyBones::Hips) != nullptr; }
    // Rest height of the hips above the root, the unit of pose hips offsets.
    float HipsHeight() const { return hipsHeight_; }

    // The bone's rest rotation relative to the root (R above); the identity for a bone that is not mapped.
    const Quaternion& RestRotation(HumanBodyBones bone) const;
    const Quaternion& RestRotationInverse(HumanBodyBones bone) const;

    // Writes every mapped bone's local rotation (the rest rotation for bones the pose leaves
    // out) and the hips position.
    void Apply(const HumanoidPose& pose) const;

private:
    struct Rest {
        Ref<SceneObject> object;
        Quaternion localRotation = IdentityQuaternion();
        Quaternion rootRotation = IdentityQuaternion(); // R above
        Quaternion rootRotationInverse = IdentityQuaternion();
        // Products Apply needs every frame: localRotation * rootRotationInverse, and the
        // local rotation the identity pose gives.
        Quaternion localTimesRootInverse = IdentityQuaternion();
        Quaternion identityPoseLocal = IdentityQuaternion();
    };
    struct Contact {
        HumanBodyBones bone;
        Vector3 localPoint; // in the bone's space
        float restHeight;   // in root space
    };
    float LowestContactDeficit(Transform& root) const;

    Ref<SceneObject> root_;
    std::array<Rest, HumanBoneCount> bones_;
    Vector3 restHipsPosition_{0.0f}; // root space
    float hipsHeight_ = 1;
    std::vector<Contact> contacts_;
};

} // namespace Engine
