/*
 * Records an avatar's rest pose once, then turns poses into local bone rotations and a hips
 * position. The constructor stores the rotation products and foot contact points that Apply uses
 * later. Apply has to write the rotations first, then place the hips, and only then measure the
 * contacts, because LowestContactDeficit reads the feet where the pose has put them.
 */
#include "Engine/Animation/HumanoidRig.h"

#include "Engine/Math/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

// The heel sits behind the ankle by this share of the ankle-to-toes distance.
constexpr float HeelBehindAnkle = 0.3f;

} // namespace

HumanoidRig::HumanoidRig(Transform& root, const HumanoidBoneMap& bones) : root_(&root.Owner()) {
    Quaternion rootInverse = glm::inverse(root.Rotation());
    for (std::size_t i = 0; i < HumanBoneCount; ++i) {
        Rest& rest = bones_[i];
        rest.object = bones[i];
        // Bone reads the reference stored just above, so that assignment must come first.
        Transform* t = Bone(static_cast<HumanBodyBones>(i));
        if (!t) continue;
        rest.localRotation = t->LocalRotation();
        rest.rootRotation = Math::Normalize(rootInverse * t->Rotation());
        rest.rootRotationInverse = glm::inverse(rest.rootRotation);
        rest.localTimesRootInverse = rest.localRotation * rest.rootRotationInverse;
        // The same product as in Apply with the identity for q, so its shortcut and its full
        // formula agree.
        rest.identityPoseLocal = Math::Normalize(rest.localTimesRootInverse * rest.rootRotation);
    }
    if (Transform* hips = Bone(HumanBodyBones::Hips)) {
        restHipsPosition_ = root.InverseTransformPoint(hips->Position());
        // With hips at or below the root the height stays 1, and pose offsets then count in root
        // units.
        if (restHipsPosition_.y > 1e-3f) hipsHeight_ = restHipsPosition_.y;
    }
    for (auto [footBone, toesBone] : {std::pair{HumanBodyBones::LeftFoot, HumanBodyBones::LeftToes},
                                      std::pair{HumanBodyBones::RightFoot, HumanBodyBones::RightToes}}) {
        Transform* foot = Bone(footBone);
        if (!foot) continue;
        Vector3 ankle = root.InverseTransformPoint(foot->Position());
        Vector3 heel = ankle;
        if (Transform* toes = Bone(toesBone)) {
            Vector3 ball = root.InverseTransformPoint(toes->Position());
            contacts_.push_back({toesBone, Vector3(0.0f), ball.y});
            // Ankle (0, 0.1, 0) and ball (0, 0, 0.15) give a heel at (0, 0, -0.045). With no toes,
            // or toes not below the ankle, the ankle itself is the contact.
            if (ball.y < ankle.y) {
                Vector3 back = (ankle - ball) * HeelBehindAnkle;
                heel = Vector3(ankle.x + back.x, ball.y, ankle.z + back.z);
            }
        }
        // Kept in the foot's own space so that the point follows the foot as it turns.
        contacts_.push_back({footBone, foot->InverseTransformPoint(root.TransformPoint(heel)), heel.y});
    }
}

Transform* HumanoidRig::Bone(HumanBodyBones bone) const {
    auto index = static_cast<std::size_t>(bone);
    if (index >= HumanBoneCount) return nullptr;
    SceneObject* object = bones_[index].object.Get();
    return object ? &object->GetTransform() : nullptr;
}

float HumanoidRig::LowestContactDeficit(Transform& root) const {
    float deficit = -std::numeric_limits<float>::infinity();
    for (const auto& c : contacts_) {
        Transform* t = Bone(c.bone);
        if (!t) continue;
        float height = root.InverseTransformPoint(t->TransformPoint(c.localPoint)).y;
        // The largest deficit belongs to the contact furthest below its rest height. With rest
        // heights of 0, contacts at -0.05 and 0.1 give 0.05, which raises the hips; if all are
        // above, the result is negative and lowers them.
        deficit = std::max(deficit, c.restHeight - height);
    }
    return std::isfinite(deficit) ? deficit : 0.0f;
}

const Quaternion& HumanoidRig::RestRotation(HumanBodyBones bone) const {
    return bones_[static_cast<std::size_t>(bone)].rootRotation;
}

const Quaternion& HumanoidRig::RestRotationInverse(HumanBodyBones bone) const {
    return bones_[static_cast<std::size_t>(bone)].rootRotationInverse;
}

void HumanoidRig::Apply(const HumanoidPose& pose) const {
    SceneObject* rootObject = root_.Get();
    if (!rootObject) return;
    Transform& root = rootObject->GetTransform();
    for (std::size_t i = 0; i < HumanBoneCount; ++i) {
        const Rest& rest = bones_[i];
        SceneObject* bone = rest.object.Get();
        if (!bone) continue;
        // Multiplying by the identity changes nothing, so that product is known.
        const Quaternion& q = pose.rotations[i];
        bone->GetTransform().SetLocalRotation(
            q == IdentityQuaternion() ? rest.identityPoseLocal
                                      : Math::Normalize(rest.localTimesRootInverse * q * rest.rootRotation));
    }
    Transform* hips = Bone(HumanBodyBones::Hips);
    if (!hips) return;
    // The y offset is left out until after the measurement, otherwise grounding would cancel it.
    Vector3 target = restHipsPosition_ + Vector3(pose.hipsOffset.x, 0, pose.hipsOffset.z) * hipsHeight_;
    hips->SetPosition(root.TransformPoint(target));
    float lift = pose.hipsOffset.y * hipsHeight_;
    if (pose.grounding > 0) lift += LowestContactDeficit(root) * std::min(pose.grounding, 1.0f);
    if (lift != 0) {
        target.y += lift;
        hips->SetPosition(root.TransformPoint(target));
    }
}

} // namespace Engine
