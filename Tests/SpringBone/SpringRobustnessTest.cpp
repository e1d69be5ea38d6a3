/*
 * Puts the spring through pauses, extreme frame times, degenerate skeletons and destroyed objects.
 * After the disturbance the tests mostly ask for finite rotations and positions and for unchanged
 * bone lengths, not for an exact pose. LocalRotations and ExpectSoundPose read the bones through
 * the rig's raw pointers, so they need every listed bone to be alive.
 */
#include "SpringRig.h"

#include <gtest/gtest.h>

using namespace SpringTests;

namespace {

std::vector<Quaternion> LocalRotations(const SpringRig& rig) {
    std::vector<Quaternion> r;
    for (auto* b : rig.bones) r.push_back(b->GetTransform().LocalRotation());
    return r;
}

void ExpectSoundPose(const SpringRig& rig, const char* when) {
    for (std::size_t i = 0; i < rig.bones.size(); ++i) {
        EXPECT_TRUE(Finite(rig.bones[i]->GetTransform().LocalRotation())) << when << ", bone " << i;
        EXPECT_TRUE(Finite(rig.BonePosition(i))) << when << ", bone " << i;
    }
    for (std::size_t i = 0; i < rig.spring->JointCount(); ++i)
        EXPECT_TRUE(Finite(rig.spring->TailPosition(i))) << when << ", tail " << i;
}

} // namespace

class SpringPause : public ::testing::TestWithParam<bool> {};

TEST_P(SpringPause, StoppedSecondaryFreezesTheBonesAndResumesCalmly) {
    // True deactivates the whole secondary object, false disables only the spring component; both
    // must behave alike.
    const bool deactivateObject = GetParam();
    SpringRig rig;
    rig.Run(0.3f, 30); // mid-swing
    auto stop = [&](bool stopped) {
        if (deactivateObject) rig.secondary->SetActive(!stopped);
        else rig.spring->SetEnabled(!stopped);
    };
    stop(true);
    std::vector<Quaternion> frozen = LocalRotations(rig);
    for (int i = 0; i < 30; ++i) {
        // The head goes on turning, up to 174 degrees, while the spring is stopped. The bones
        // follow as children, but their local rotations must stay exactly equal because nothing
        // writes them.
        rig.head->GetTransform().SetLocalRotation(Engine::Math::FromEuler({0.0f, 6.0f * i, 0.0f}));
        rig.runtime.RunFrame(1.0f / 30);
        ASSERT_EQ(LocalRotations(rig), frozen) << "frame " << i;
    }

    stop(false);
    rig.runtime.RunFrame(1.0f / 30);
    ExpectSoundPose(rig, "first frame after resuming");
    // No jump: at most one step's worth of motion away from rest in the turned head.
    Vector3 restTail = rig.head->GetTransform().TransformPoint({0.0f, 0.1f, -0.27f});
    // The rest point is built in the head's space: 0.1 up to the root bone, then 0.27 back for two
    // segments of 0.1 and 0.07 of tail. TransformPoint carries it into the turned head, so a tail
    // still near its place from before the pause would fail.
    EXPECT_LT(glm::length(rig.LastTail() - restTail), 0.05f);

    rig.Run(6.0f, 30);
    ExpectSoundPose(rig, "settled after resuming");
    EXPECT_LT(rig.LastTail().y, rig.BonePosition(0).y - 0.1f);
    // The spring should only rotate bones, so the distance between neighbours must still be the
    // segment length.
    for (std::size_t i = 0; i + 1 < rig.bones.size(); ++i)
        EXPECT_NEAR(glm::length(rig.BonePosition(i + 1) - rig.BonePosition(i)), 0.1f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Ways, SpringPause, ::testing::Values(true, false),
                         [](const auto& testInfo) { return testInfo.param ? "InactiveObject" : "DisabledComponent"; });

// With no drag to calm the chain, an error from one step can carry into the next. Ordinary steps
// therefore follow the extreme ones, to show that the state left behind is still usable.
TEST(SpringRobustness, HugeAndOddFrameStepsKeepTheChainWhole) {
    SpringRig rig({.bones = 4, .stiffness = 4.0f, .gravity = 2.0f, .drag = 0.0f});
    for (float step : {1.0f / 30, 10.0f, 0.0f, 1e6f, 1.0f / 30, 1e-7f, 0.5f}) {
        // The pitch grows with the step, so a long frame also brings a large turn: 10 s gives 400
        // degrees.
        rig.head->GetTransform().SetLocalRotation(Engine::Math::FromEuler({step * 40.0f, 90.0f, 0.0f}));
        rig.runtime.RunFrame(step);
        ExpectSoundPose(rig, "after an odd step");
        for (std::size_t i = 0; i + 1 < rig.bones.size(); ++i)
            EXPECT_NEAR(glm::length(rig.BonePosition(i + 1) - rig.BonePosition(i)), 0.1f, 1e-5f) << "step " << step;
    }
}

TEST(SpringRobustness, ZeroLengthBonesAndLoneLeavesStayFinite) {
    Engine::Runtime runtime;
    auto& avatar = runtime.CreateObject("Avatar");
    // Two bones at the same place, a leaf on top of its parent, and a root without a parent.
    auto& a = runtime.CreateObject("A", &avatar);
    a.GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    // B gets no local position, so it lies on A and the bone between them has no length or
    // direction.
    auto& b = runtime.CreateObject("B", &a);
    auto& c = runtime.CreateObject("C", &b);
    c.GetTransform().SetLocalPosition({0.0f, 0.0f, -0.1f});
    // D lies on C and has no child, so neither its offset nor a child gives its tail a direction.
    auto& d = runtime.CreateObject("D", &c);
    auto& lone = runtime.CreateObject("Lone");
    auto& spring = runtime.CreateObject("secondary", &avatar).AddComponent<Vrm::VRMSpringBone>();
    spring.gravityPower = 1.0f;
    for (auto* root : {&a, &lone}) spring.rootBones.emplace_back(root);
    spring.rootBones.emplace_back(&c); // already in A's chain: simulated once

    for (int i = 0; i < 60; ++i) {
        avatar.GetTransform().SetLocalRotation(Engine::Math::FromEuler({0.0f, 12.0f * i, 0.0f}));
        // Every tenth frame lasts 3 s, so long steps hit the degenerate bones while the avatar is
        // turning.
        runtime.RunFrame(i % 10 == 9 ? 3.0f : 1.0f / 30);
        for (auto* o : {&a, &b, &c, &d, &lone}) {
            ASSERT_TRUE(Finite(o->GetTransform().Rotation())) << o->Name() << " frame " << i;
            ASSERT_TRUE(Finite(o->GetTransform().Position())) << o->Name() << " frame " << i;
        }
        for (std::size_t j = 0; j < spring.JointCount(); ++j) ASSERT_TRUE(Finite(spring.TailPosition(j)));
    }
    // A's chain gives A, B, C and D, and Lone is the fifth. Simulating C again as a root would add
    // C and D once more and make 7. Index 4 is Lone because its root is listed after A.
    EXPECT_EQ(spring.JointCount(), 5u);
    // The leaf D has a parent at its own place; the lone root has no parent: both hang down.
    EXPECT_LT(spring.TailPosition(4).y, lone.GetTransform().Position().y - 0.05f);
}

TEST(SpringRobustness, DestroyedBonesAndGroupsAreSkipped) {
    SpringRig rig;
    auto& body = rig.runtime.CreateObject("Body", rig.avatar);
    auto& group = body.AddComponent<Vrm::VRMSpringBoneColliderGroup>();
    group.colliders.push_back({{0.0f, 1.3f, 0.0f}, 0.1f});
    rig.spring->colliderGroups.emplace_back(&group);
    rig.Run(0.5f, 30);

    rig.runtime.DestroyImmediate(body);
    // The spring has already run with this bone and with the collider group, so it now holds
    // references to objects that are gone.
    rig.runtime.DestroyImmediate(*rig.bones[1]); // takes Hair2 with it
    // Drops the pointers to the two destroyed bones, which must not be read again.
    rig.bones.resize(1);
    rig.Run(1.0f, 30);
    EXPECT_TRUE(Finite(rig.bones[0]->GetTransform().LocalRotation()));

    // Next the spring's own object goes, then the whole avatar. From here on rig.spring must not
    // be used; Run touches only the runtime. Getting through these frames is the check itself, so
    // no expectation follows.
    rig.runtime.Destroy(*rig.secondary);
    rig.Run(0.5f, 30);
    rig.runtime.DestroyImmediate(*rig.avatar);
    rig.Run(0.5f, 30);
}
