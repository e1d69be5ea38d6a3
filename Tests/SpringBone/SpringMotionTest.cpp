/*
 * Runs the spring rig through whole frames and checks where the chain goes and when it moves. The
 * resting pose is compared with one computed independently by HangingChain, and swings are
 * compared between frame rates. Other tests turn or move the objects above the chain between
 * frames, or from a component's LateUpdate, and look at how the tails respond. Poses are compared
 * point by point, so expected lists must keep the order of SpringRig::Pose.
 */
#include "SpringRig.h"

#include "Engine/Core/Component.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SpringTests;

namespace {

// Where a straight chain (bones along -Z, identity rest rotations) comes to rest: each joint's
// tail lies along stiffness·(rest direction) + gravity·down, and a joint's rest direction is
// its parent's current direction. Worked in the Y-Z plane with plain trigonometry.
std::vector<Vector3> HangingChain(Vector3 root, int bones, float length, float stiffness, float gravity) {
    // Holds the root, each further bone and the last tail, bones + 1 points in the order Pose()
    // returns them.
    std::vector<Vector3> points{root};
    float previous = 0.0f; // angle below the horizontal
    for (int i = 0; i < bones; ++i) {
        // With stiffness 1 and gravity 1 the first angle is atan2(1, 1) = 45 degrees, the second
        // atan2(1.707, 0.707) = 67.5 and the third 78.75: each joint hangs steeper than its
        // parent.
        float angle = std::atan2(stiffness * std::sin(previous) + gravity, stiffness * std::cos(previous));
        // The last bone has no child to set its length, so its tail uses the simulation's fixed
        // leaf length.
        float l = i + 1 < bones ? length : Vrm::SpringBoneSimulation::LeafTailLength;
        root += l * Vector3(0.0f, -std::sin(angle), -std::cos(angle));
        points.push_back(root);
        previous = angle;
    }
    return points;
}

} // namespace

struct SettleCase {
    float fps;
    float stiffness;
    float gravity;
    friend void PrintTo(const SettleCase& c, std::ostream* os) {
        *os << c.fps << " fps, stiffness " << c.stiffness << ", gravity " << c.gravity;
    }
};

class SpringSettles : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SpringSettles, ChainHangsWhereStiffnessAndGravityBalance) {
    const SettleCase c = GetParam();
    SpringRig rig({.bones = 3, .stiffness = c.stiffness, .gravity = c.gravity});
    rig.Run(6.0f, c.fps);

    // The root stays at the head's 1.5 plus the first bone's 0.1; only what hangs from it moves.
    std::vector<Vector3> expected = HangingChain({0.0f, 1.6f, 0.0f}, 3, 0.1f, c.stiffness, c.gravity);
    std::vector<Vector3> pose = rig.Pose();
    EXPECT_LT(MaxDistance(pose, expected), 1e-3f);
    EXPECT_LT(rig.LastTail().y, rig.BonePosition(0).y - 0.05f) << "the tail hangs below the root";

    // Settled: another frame moves nothing noticeable.
    rig.runtime.RunFrame(1.0f / c.fps);
    EXPECT_LT(MaxDistance(rig.Pose(), pose), 1e-5f);
}

// Each balance runs at two frame rates against the same expected pose, since HangingChain takes no
// frame rate.
INSTANTIATE_TEST_SUITE_P(FrameRates, SpringSettles,
                         ::testing::Values(SettleCase{30, 1.0f, 1.0f}, SettleCase{60, 1.0f, 1.0f},
                                           SettleCase{30, 0.5f, 2.0f}, SettleCase{60, 0.5f, 2.0f},
                                           SettleCase{20, 4.0f, 0.5f}, SettleCase{144, 4.0f, 0.5f}));

// The three rigs differ only in frame length. Every interval is a whole number of frames for each,
// such as 0.2 s = 3, 6 and 12 frames at 15, 30 and 60 fps, so the poses are compared at equal
// times.
TEST(SpringBone, SwingFollowsTheSameCourseAtEveryFrameRate) {
    SpringRig at30, at60, at15;
    for (float t : {0.2f, 0.6f, 1.0f, 2.0f}) {
        // The marks count from the start, so Run gets only what is left; the clock of at30 stands
        // for all three.
        float done = static_cast<float>(at30.runtime.GetTime().TimeSinceStart());
        at30.Run(t - done, 30);
        at60.Run(t - done, 60);
        at15.Run(t - done, 15);
        EXPECT_LT(MaxDistance(at30.Pose(), at60.Pose()), 1e-4f) << "at " << t << " s";
        EXPECT_LT(MaxDistance(at15.Pose(), at60.Pose()), 1e-4f) << "at " << t << " s";
    }
    // Mid-swing at 0.2 s would already differ from the rest: the comparison is not trivial.
    SpringRig early;
    early.Run(0.2f, 60);
    SpringRig late;
    late.Run(2.0f, 60);
    EXPECT_GT(MaxDistance(early.Pose(), late.Pose()), 0.01f);
}

TEST(SpringBone, TurningTheHeadSwingsTheChainUntilItSettlesTurned) {
    SpringRig rig;
    rig.Run(6.0f, 30);
    std::vector<Vector3> settled = rig.Pose();

    Quaternion turn = Engine::Math::FromEuler({0.0f, 90.0f, 0.0f});
    rig.head->GetTransform().SetLocalRotation(turn);
    Vector3 pivot = rig.BonePosition(0);
    std::vector<Vector3> turned;
    // Gravity points along the turn's axis, so turning the head about Y leaves the balance as it
    // was: the new rest is the settled pose rotated about the root bone, which lies on that axis.
    for (const Vector3& p : settled) turned.push_back(pivot + turn * (p - pivot));

    rig.runtime.RunFrame(1.0f / 30);
    EXPECT_GT(glm::length(rig.LastTail() - turned.back()), 0.02f) << "the tail lags behind the turn";

    float largestMove = 0.0f;
    // Taken after the frame of the turn, so the loop measures the swing that follows and not the
    // first response.
    Vector3 last = rig.LastTail();
    for (int i = 0; i < 30; ++i) {
        rig.runtime.RunFrame(1.0f / 30);
        largestMove = std::max(largestMove, glm::length(rig.LastTail() - last));
        last = rig.LastTail();
    }
    EXPECT_GT(largestMove, 0.005f) << "the tail swings after the turn";

    rig.Run(6.0f, 30);
    EXPECT_LT(MaxDistance(rig.Pose(), turned), 1e-3f);
}

namespace {
// Turns the head in its LateUpdate, like the head rotator does.
class HeadTurner : public Engine::Component {
public:
    HeadTurner(Engine::SceneObject& owner, Engine::Transform& head) : Component(owner), head_(head) {}
    void LateUpdate() override {
        // Advances per frame, not per second: 7 degrees of yaw and 3.5 of pitch each time.
        angle_ += 7.0f;
        head_.SetLocalRotation(Engine::Math::FromEuler({angle_ * 0.5f, angle_, 0.0f}));
    }

private:
    Engine::Transform& head_;
    float angle_ = 0.0f;
};
} // namespace

TEST(SpringBone, StepsAfterEveryLateUpdateOfTheFrame) {
    SpringRig rig;
    // Made after the spring bone, so its LateUpdate runs after the spring's object in the list.
    auto& turner = rig.runtime.CreateObject("Rotator");
    turner.AddComponent<HeadTurner>(rig.head->GetTransform());
    for (int frame = 0; frame < 20; ++frame) {
        rig.runtime.RunFrame(1.0f / 30);
        // Each bone points at its tail only if nothing turned the head after the spring step.
        for (std::size_t i = 0; i + 1 < rig.bones.size(); ++i) {
            // The bone direction comes from the current transforms, the tail from what the spring
            // step stored. A head turned 7 degrees after the step could bring the dot product down
            // to about 0.9925, far below the limit.
            Vector3 bone = glm::normalize(rig.BonePosition(i + 1) - rig.BonePosition(i));
            Vector3 tail = glm::normalize(rig.spring->TailPosition(i) - rig.BonePosition(i));
            ASSERT_GT(glm::dot(bone, tail), 0.99999f) << "frame " << frame << ", joint " << i;
        }
    }
}

TEST(SpringBone, CentreCarriesTheChainWhenTheAvatarJumps) {
    auto relativePose = [](SpringRig& rig) {
        std::vector<Vector3> pose = rig.Pose();
        // In the avatar's own space its jump cancels out, leaving only the chain's motion against
        // it.
        for (auto& p : pose) p = rig.avatar->GetTransform().InverseTransformPoint(p);
        return pose;
    };
    for (bool withCentre : {true, false}) {
        SpringRig rig;
        if (withCentre) rig.spring->center = Engine::Ref<Engine::SceneObject>(rig.avatar);
        // The chain settles first, so a change in the next frame comes from the jump and not from
        // a swing still under way.
        rig.Run(6.0f, 30);
        std::vector<Vector3> before = relativePose(rig);
        rig.avatar->GetTransform().SetLocalPosition({3.0f, 0.0f, -2.0f});
        rig.avatar->GetTransform().SetLocalRotation(Engine::Math::FromEuler({0.0f, 180.0f, 0.0f}));
        rig.runtime.RunFrame(1.0f / 30);
        float moved = MaxDistance(relativePose(rig), before);
        if (withCentre) EXPECT_LT(moved, 1e-4f) << "the chain moves with its centre";
        else EXPECT_GT(moved, 0.01f) << "without a centre the chain is left behind";
    }
}
