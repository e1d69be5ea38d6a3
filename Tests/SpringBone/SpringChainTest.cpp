// VRM 1.0 springs: explicit chains with settings per joint, and capsule colliders.

#include "SpringRig.h"

#include <gtest/gtest.h>

using namespace SpringTests;

namespace {

// The rig's bones as one explicit chain: each bone swings toward the next, the last is a tail.
void MakeChain(SpringRig& rig, Vrm::SpringParameters parameters) {
    rig.spring->rootBones.clear();
    rig.spring->chain.clear();
    for (std::size_t i = 0; i + 1 < rig.bones.size(); ++i)
        rig.spring->chain.push_back({rig.bones[i], rig.bones[i + 1], parameters});
    rig.spring->Setup();
}

float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

} // namespace

TEST(SpringChain, ACapsulePushesAJointOutAlongItsWholeLength) {
    // Hair1 rests at (0, 1.6, -0.1), 1 cm below the axis of a capsule lying across it along X.
    const Vector3 start{-0.2f, 1.61f, -0.1f}, end{0.2f, 1.61f, -0.1f};
    constexpr float radius = 0.03f, hitRadius = 0.01f;
    auto run = [&](bool capsule) {
        SpringRig rig({.bones = 3});
        MakeChain(rig, {.stiffness = 1.0f, .gravityPower = 0.0f, .drag = 0.5f, .hitRadius = hitRadius});
        auto& body = rig.runtime.CreateObject("Body", rig.avatar);
        auto& group = body.AddComponent<Vrm::VRMSpringBoneColliderGroup>();
        // As a sphere the same shape reaches only its ends, 20 cm away from the joint.
        group.colliders.push_back({start, radius, capsule, capsule ? end : start});
        rig.spring->colliderGroups.emplace_back(&group);
        rig.spring->Setup();
        rig.Run(0.5f, 30);
        return rig.BonePosition(1);
    };

    const Vector3 sphereOnly = run(false);
    EXPECT_LT(DistanceToSegment(sphereOnly, start, end), radius) << "without the capsule the joint stays at rest";
    const Vector3 pushed = run(true);
    EXPECT_GT(DistanceToSegment(pushed, start, end), radius + hitRadius - 0.002f);
    EXPECT_LT(pushed.y, 1.6f); // out on the side it was on, below the axis
    EXPECT_NEAR(glm::length(pushed - Vector3(0.0f, 1.6f, 0.0f)), 0.1f, 1e-4f); // the bone keeps its length
}

TEST(SpringChain, EachJointUsesItsOwnSettingsAndTheLastOneIsOnlyATail) {
    SpringRig rig({.bones = 4});
    rig.spring->rootBones.clear();
    // Only the middle link feels gravity.
    rig.spring->chain.push_back({rig.bones[0], rig.bones[1], {.stiffness = 1.0f, .gravityPower = 0.0f}});
    rig.spring->chain.push_back({rig.bones[1], rig.bones[2], {.stiffness = 0.1f, .gravityPower = 3.0f}});
    rig.spring->chain.push_back({rig.bones[2], rig.bones[3], {.stiffness = 1.0f, .gravityPower = 0.0f}});
    rig.spring->Setup();
    const Quaternion lastRest = rig.bones[3]->GetTransform().LocalRotation();
    rig.Run(1.0f, 30);

    EXPECT_NEAR(rig.BonePosition(1).y, 1.6f, 1e-4f) << "the first link has no gravity and stays level";
    EXPECT_LT(rig.BonePosition(2).y, 1.55f) << "the second link hangs";
    EXPECT_EQ(rig.bones[3]->GetTransform().LocalRotation(), lastRest) << "the tail is never turned";
    EXPECT_EQ(rig.spring->JointCount(), 3u);
}
