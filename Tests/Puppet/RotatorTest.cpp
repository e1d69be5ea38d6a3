#include "PuppetStage.h"

#include "Engine/Animation/Animator.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarHeadRotator.h"
#include "Scripts/DorozarIvazAvatar/AvatarSpineRotator.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using Engine::HumanBodyBones;
using Engine::Quaternion;

namespace {

constexpr const char* inputs = "NativeMessageEventProvider";

float Radians(float degrees) { return degrees * 3.14159265f / 180.0f; }

// The Euler convention from its definition: roll about Z, then pitch about X, then yaw about Y,
// all about fixed axes.
Quaternion Euler(float x, float y, float z) {
    return glm::angleAxis(Radians(y), Engine::Vector3(0, 1, 0)) * glm::angleAxis(Radians(x), Engine::Vector3(1, 0, 0)) *
           glm::angleAxis(Radians(z), Engine::Vector3(0, 0, 1));
}

// The share of the rotation angle that the normalised interpolation from a unit quaternion
// towards a filter state of length `length` covers with t: the filter starts at the zero
// quaternion, so its first states are shorter than a unit.
float EffectiveShare(float t, float length) { return t * length / ((1 - t) + t * length); }

// Angle in degrees of the rotation between two (not necessarily unit) quaternions.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.0f * std::acos(std::min(d, 1.0f)) * 180.0f / 3.14159265f;
}

// Records the animated world rotations of head and spine inside the head rotation push, before
// the rotators (which subscribe when the scene starts) turn them.
class RotatorTest : public ::testing::Test {
protected:
    RotatorTest() {
        auto* provider = stage.runtime.Find(inputs)->GetComponent<Inputs::AvatarNativeMessageEventProvider>();
        provider->OnReceivePhysicalHeadRotation().Subscribe([this](const Quaternion&) {
            Engine::Animator* animator = stage.Registry().GetAvatarAnimator();
            if (!animator) return;
            if (auto* bone = animator->GetBoneTransform(HumanBodyBones::Head)) animatedHead = bone->Rotation();
            if (auto* bone = animator->GetBoneTransform(HumanBodyBones::Spine)) animatedSpine = bone->Rotation();
        });
        stage.Frames(1);
        head = stage.runtime.Find("Avatar")->GetComponent<DorozarIvazAvatar::AvatarHeadRotator>();
        spine = stage.runtime.Find("Avatar")->GetComponent<DorozarIvazAvatar::AvatarSpineRotator>();
    }

    void Device(const Quaternion& q) { stage.Queue(inputs, "ReceivePhysicalHeadRotation", HeadRotationJson(q)); }
    Quaternion World(HumanBodyBones bone) const { return avatar.animator->GetBoneTransform(bone)->Rotation(); }

    PuppetStage stage;
    HandAvatar avatar;
    DorozarIvazAvatar::AvatarHeadRotator* head = nullptr;
    DorozarIvazAvatar::AvatarSpineRotator* spine = nullptr;
    Quaternion animatedHead{1, 0, 0, 0};
    Quaternion animatedSpine{1, 0, 0, 0};
};

TEST_F(RotatorTest, TheRollIsLimitedToSixtyDegreesEitherWay) {
    struct Case {
        float x, y, z;  // device rotation
        float limitedZ; // roll after the limit
    };
    const Case cases[] = {
        {0, 0, 90, 60},       {0, 0, -90, -60}, {0, 0, 30, 30},    {20, 35, 30, 30},  {20, 35, 90, 60},
        {-30, 300, -45, -45}, {0, 0, 170, 60},  {0, 0, -170, -60}, {10, -70, 61, 60}, {0, 0, 0, 0},
    };
    avatar = stage.Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        Device(Euler(c.x, c.y, c.z));
        stage.Frames(40); // the filter is within 1e-20 of its input
        Quaternion expected = Euler(c.x, c.y, c.limitedZ);
        EXPECT_LT(AngleBetween(head->PreRotationTarget(), expected), 0.05f);
        EXPECT_LT(AngleBetween(spine->PreRotationTarget(), expected), 0.05f);
    }
}

TEST_F(RotatorTest, TheFilterMovesSeventyPercentOfTheRemainingWayEachFrame) {
    avatar = stage.Load();
    stage.Frames(1);
    // Its start state is the zero quaternion; the first step lands on a multiple of the target.
    EXPECT_LT(AngleBetween(head->PreRotationTarget(), Quaternion(1, 0, 0, 0)), 0.05f);
    stage.Frames(40);

    Quaternion target = Euler(0, 40, 0);
    Device(target);
    const float expected[] = {12.0f, 3.6f, 1.08f};
    for (float remaining : expected) {
        stage.Frames(1);
        EXPECT_NEAR(AngleBetween(head->PreRotationTarget(), target), remaining, 0.05f);
        EXPECT_NEAR(AngleBetween(spine->PreRotationTarget(), target), remaining, 0.05f);
    }
}

TEST_F(RotatorTest, HeadTakesSixtyAndSpineFortyPercentHeadFirst) {
    avatar = stage.Load();
    Device(Euler(10, 40, 20));
    for (int frame = 0; frame < 45; ++frame) {
        // From the second frame on the filter state is practically a unit quaternion and the
        // shares are the plain 0.6 and 0.4.
        stage.Frames(1);
        SCOPED_TRACE(frame);
        Quaternion spineNow = World(HumanBodyBones::Spine);
        Quaternion spineFilter = spine->PreRotationTarget();
        float spineWay = AngleBetween(animatedSpine, spineFilter);
        EXPECT_NEAR(AngleBetween(animatedSpine, spineNow) + AngleBetween(spineNow, spineFilter), spineWay, 0.05f);
        if (spineWay > 5) {
            EXPECT_NEAR(AngleBetween(animatedSpine, spineNow) / spineWay,
                        EffectiveShare(0.4f, glm::length(spineFilter)), 0.01f);
        }

        // The spine turned after the head and carried it along; undo that to see the head's step.
        Quaternion headStep = animatedSpine * glm::inverse(spineNow) * World(HumanBodyBones::Head);
        Quaternion headFilter = head->PreRotationTarget();
        float headWay = AngleBetween(animatedHead, headFilter);
        EXPECT_NEAR(AngleBetween(animatedHead, headStep) + AngleBetween(headStep, headFilter), headWay, 0.05f);
        if (headWay > 5) {
            EXPECT_NEAR(AngleBetween(animatedHead, headStep) / headWay, EffectiveShare(0.6f, glm::length(headFilter)),
                        0.01f);
        }
    }
}

TEST_F(RotatorTest, WithoutAvatarTheFilterKeepsItsState) {
    Device(Euler(0, 30, 0));
    stage.Frames(5);
    EXPECT_EQ(head->PreRotationTarget(), Quaternion(0, 0, 0, 0));

    avatar = stage.Load();
    stage.Frames(40);
    const Quaternion held = head->PreRotationTarget();
    const Quaternion heldSpine = spine->PreRotationTarget();
    stage.Registry().DestroyAvatar();
    Device(Euler(0, -50, 0));
    stage.Frames(5);
    EXPECT_EQ(head->PreRotationTarget(), held);
    EXPECT_EQ(spine->PreRotationTarget(), heldSpine);
}

TEST_F(RotatorTest, AfterAnAvatarChangeTheFilterContinues) {
    avatar = stage.Load();
    Device(Euler(0, 40, 0));
    stage.Frames(40);

    avatar = stage.Load(HandAvatarOptions::Named("Second"));
    Quaternion target = Euler(0, -20, 0);
    Device(target);
    stage.Frames(1);
    EXPECT_NEAR(AngleBetween(head->PreRotationTarget(), target), 18.0f, 0.05f);
    EXPECT_NEAR(AngleBetween(spine->PreRotationTarget(), target), 18.0f, 0.05f);
}

TEST_F(RotatorTest, AMissingHeadBoneStillRunsTheFilterAndTheSpine) {
    HandAvatarOptions options;
    options.missingBones = {HumanBodyBones::Head};
    avatar = stage.Load(options);
    Device(Euler(0, 40, 0));
    stage.Frames(40);
    EXPECT_LT(AngleBetween(head->PreRotationTarget(), Euler(0, 40, 0)), 0.05f);
    EXPECT_GT(AngleBetween(animatedSpine, World(HumanBodyBones::Spine)), 5.0f);
}

TEST_F(RotatorTest, UnnormalisedDeviceQuaternionsKeepTheBonesFinite) {
    avatar = stage.Load();
    for (const char* text : {"{}", R"({"x":3e38,"y":3e38,"z":3e38,"w":3e38})", R"({"x":1e-40,"w":1e-40})",
                             R"({"x":0,"y":2,"z":0,"w":2})"}) {
        SCOPED_TRACE(text);
        stage.Queue(inputs, "ReceivePhysicalHeadRotation", text);
        stage.Frames(10);
        for (HumanBodyBones bone : {HumanBodyBones::Head, HumanBodyBones::Spine}) {
            Quaternion q = World(bone);
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-4f);
        }
        Quaternion f = head->PreRotationTarget();
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z) && std::isfinite(f.w));
    }
    // A non-unit rotation is the rotation of its direction: (0, 2, 0, 2) is a yaw of 90°.
    EXPECT_LT(AngleBetween(head->PreRotationTarget(), Euler(0, 90, 0)), 0.05f);
}

} // namespace
