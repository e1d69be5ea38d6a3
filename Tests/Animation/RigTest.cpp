/*
 * Checks that a HumanoidPose applied through HumanoidRig moves the joints of a test figure to the
 * right places. Each test builds a TestRig in a Runtime, wraps its bones in a HumanoidRig, applies
 * poses and compares joint positions with the recorded rest positions. Between them the tests
 * cover rotation direction, independence from the bones' rest orientation, and the way grounding
 * and hip offset together set the height of the hips.
 */
#include "TestRig.h"

#include "Engine/Animation/HumanoidRig.h"
#include "Engine/Math/Math.h"

#include <gtest/gtest.h>

using namespace Engine;
using B = HumanBodyBones;

namespace {

// Angles are in degrees. Bones that are not listed keep the default of a new pose, which the rig
// treats as the rest rotation.
HumanoidPose Euler(std::initializer_list<std::pair<B, Vector3>> bones) {
    HumanoidPose pose;
    for (auto [bone, degrees] : bones) pose.Set(bone, Math::FromEuler(degrees));
    return pose;
}

// An uneven pose with several axes, a hips offset and partial grounding, so that a mistake in any
// of these shows up when two rigs are compared.
HumanoidPose Lively() {
    HumanoidPose pose = Euler({{B::Hips, {5, 10, 3}},
                               {B::Spine, {8, -5, 0}},
                               {B::Chest, {4, 12, -3}},
                               {B::Neck, {-10, 20, 5}},
                               {B::Head, {15, -30, 0}},
                               {B::LeftUpperArm, {10, 20, 70}},
                               {B::LeftLowerArm, {0, 40, 0}},
                               {B::RightUpperArm, {-20, 0, -75}},
                               {B::RightLowerArm, {0, -60, 10}},
                               {B::LeftUpperLeg, {-30, 5, 0}},
                               {B::LeftLowerLeg, {50, 0, 0}},
                               {B::LeftFoot, {-15, 0, 0}},
                               {B::RightUpperLeg, {10, 0, 4}},
                               {B::RightLowerLeg, {20, 0, 0}}});
    pose.hipsOffset = {0.05f, 0.1f, -0.02f};
    pose.grounding = 0.5f;
    return pose;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const std::string& what) {
    // The tolerance bounds the distance between the points, not each coordinate separately.
    EXPECT_LT(glm::length(a - b), tolerance)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

} // namespace

TEST(HumanoidRig, ArmsComeDownFromTheTPoseAboutZWithOppositeSignsPerSide) {
    Runtime runtime;
    TestRig t = TestRig::Build(runtime);
    HumanoidRig rig(t.root->GetTransform(), t.bones);
    rig.Apply(Euler({{B::LeftUpperArm, {0, 0, 72}}, {B::RightUpperArm, {0, 0, -72}}}));
    for (auto [upper, hand] : {std::pair{B::LeftUpperArm, B::LeftHand}, std::pair{B::RightUpperArm, B::RightHand}}) {
        Vector3 shoulder = t.Position(upper), wrist = t.Position(hand);
        float armLength = glm::length(t.restPositions[hand] - t.restPositions[upper]);
        // 72 degrees below the horizontal, on the same side as in the rest pose.
        EXPECT_NEAR(shoulder.y - wrist.y, armLength * std::sin(72 * Math::Deg2Rad), 1e-4f);
        EXPECT_NEAR(std::abs(wrist.x - shoulder.x), armLength * std::cos(72 * Math::Deg2Rad), 1e-4f);
        // The product is positive when the hand is on the same side of its shoulder as it was of
        // the body's centre at rest; the abs above would hide an arm that had swung across.
        EXPECT_GT((wrist.x - shoulder.x) * t.restPositions[hand].x, 0);
        EXPECT_NEAR(wrist.z, 0, 1e-5f);
    }
}

TEST(HumanoidRig, OnePoseMovesEveryJointTheSameWayWhateverTheBonesRestOrientation) {
    Runtime runtime;
    TestRig plain = TestRig::Build(runtime, false, "Plain");
    TestRig twisted = TestRig::Build(runtime, true, "Twisted");
    HumanoidRig plainRig(plain.root->GetTransform(), plain.bones);
    HumanoidRig twistedRig(twisted.root->GetTransform(), twisted.bones);
    // Guards the premise that the twisted figure really has turned bones. A |w| below 0.999 means
    // more than about 5 degrees of rotation; with no twist the comparison would prove nothing.
    ASSERT_LT(std::abs(twisted.Bone(B::LeftLowerLeg).LocalRotation().w), 0.999f);

    // Must be read before Apply, which overwrites the local rotation.
    Quaternion restHead = twisted.Bone(B::Head).LocalRotation();
    HumanoidPose pose = Lively();
    plainRig.Apply(pose);
    twistedRig.Apply(pose);
    for (auto& [bone, rest] : plain.restPositions)
        ExpectNear(plain.Position(bone), twisted.Position(bone), 1e-4f, std::string(ToName(bone)));
    // Two rigs that both ignored the pose would also agree, so the hand must have travelled.
    EXPECT_GT(glm::length(plain.Position(B::LeftHand) - plain.restPositions[B::LeftHand]), 0.2f);

    // The identity pose gives the rest pose back, local rotations included.
    twistedRig.Apply(HumanoidPose());
    for (auto& [bone, rest] : twisted.restPositions)
        ExpectNear(twisted.Position(bone), rest, 1e-4f, std::string(ToName(bone)));
    // The absolute value accepts q and -q as the same rotation.
    EXPECT_GT(std::abs(Math::Dot(twisted.Bone(B::Head).LocalRotation(), restHead)), 0.99999f);
}

TEST(HumanoidRig, GroundingKeepsTheLowestFootOnTheGroundAndHipsOffsetsScaleWithHipsHeight) {
    Runtime runtime;
    TestRig t = TestRig::Build(runtime);
    HumanoidRig rig(t.root->GetTransform(), t.bones);
    EXPECT_NEAR(rig.HipsHeight(), 0.84f, 1e-6f);
    // Each point is measured from its own rest height, since ankles and toes rest at different
    // levels. The lambda reads the live figure, so it reflects the latest Apply.
    auto lowestFoot = [&] {
        float low = 1e9f;
        for (B b : {B::LeftFoot, B::RightFoot, B::LeftToes, B::RightToes})
            low = std::min(low, t.Position(b).y - t.restPositions[b].y);
        return low;
    };

    // The angles along each leg add up to -50 + 90 - 40 = 0 about X, so the feet stay level while
    // the knees bend.
    HumanoidPose crouch = Euler({{B::LeftUpperLeg, {-50, 0, 0}},
                                 {B::RightUpperLeg, {-50, 0, 0}},
                                 {B::LeftLowerLeg, {90, 0, 0}},
                                 {B::RightLowerLeg, {90, 0, 0}},
                                 {B::LeftFoot, {-40, 0, 0}},
                                 {B::RightFoot, {-40, 0, 0}}});
    // Without grounding the hips stay at rest height and the bent legs lift the feet.
    crouch.grounding = 0;
    rig.Apply(crouch);
    EXPECT_NEAR(t.Position(B::Hips).y, 0.84f, 1e-5f);
    EXPECT_GT(lowestFoot(), 0.1f); // knees bent in the air

    crouch.grounding = 1;
    rig.Apply(crouch);
    // With full grounding the same pose lowers the hips until the lowest foot is back at its rest
    // height.
    EXPECT_LT(t.Position(B::Hips).y, 0.84f - 0.1f);
    EXPECT_NEAR(lowestFoot(), 0, 0.01f);

    HumanoidPose hop;
    hop.hipsOffset = {0.1f, 0.25f, 0};
    hop.grounding = 1;
    rig.Apply(hop);
    // Offsets are multiplied by the hips height of 0.84: 0.1 becomes 0.084 and 0.25 becomes 0.21.
    // Grounding does not cancel the offset, so the feet rise by the same 0.21 and a jump can leave
    // the ground.
    ExpectNear(t.Position(B::Hips), {0.084f, 0.84f + 0.21f, 0}, 1e-4f, "hips");
    EXPECT_NEAR(lowestFoot(), 0.21f, 1e-4f);

    hop.grounding = 0;
    rig.Apply(hop);
    EXPECT_NEAR(t.Position(B::Hips).y, 0.84f + 0.21f, 1e-4f);
}
