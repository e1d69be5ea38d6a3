// The stage's controller and clips, played on the hand-built figure.
#include "ProbeBehaviour.h"
#include "TestRig.h"

#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Animation/Animator.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Math/Math.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace Engine;
using B = HumanBodyBones;

namespace {

// Relative, so the tests have to run from the directory that contains Assets.
const std::filesystem::path assets = "Assets/Animation";
const std::vector<std::string> motions = {"JUMP00",    "JUMP01",    "LOSE00", "WIN00",
                                          "DAMAGED00", "REFRESH00", "WAIT01", "WAIT03"};
// The order matters: the index of a name is the WaitMotion value that selects it.
const std::vector<std::string> waitMotions = {"WAIT00", "WAIT02", "POSE01", "POSE02",  "POSE05",
                                              "POSE14", "POSE17", "POSE23", "RUN00_F", "WALK00_F"};
constexpr float Step = 1.0f / 30;

// A figure with the stage controller attached, ready to step. Members are initialised in this
// order and each builds on the ones before it, so runtime has to stay ahead of rig and rig ahead
// of animator.
struct Player {
    Runtime runtime;
    TestRig rig = TestRig::Build(runtime);
    Animator& animator = rig.root->AddComponent<Animator>();
    std::shared_ptr<ProbeBehaviour> probe = std::make_shared<ProbeBehaviour>();

    Player() {
        StateMachineBehaviourRegistry registry;
        auto shared = probe;
        // The factory hands out the same probe on each call, so all entries land in one list that
        // the test can read. The local copy lets the lambda hold the probe itself and not a
        // pointer to this Player.
        registry.Register("AvatarStateMachineBehaviour", [shared] { return shared; });
        animator.SetHumanoid(rig.bones);
        animator.SetController(AnimatorController::Load(assets / "Stage.controller.json", registry));
    }
    const AnimatorController::State& State(const std::string& name) const {
        const auto& layer = animator.Controller()->Layers()[0];
        // The name must exist: FindState returns -1 otherwise, and the cast would turn that into
        // an index far out of range. Tests that are unsure check FindState first.
        return layer.states[static_cast<std::size_t>(layer.FindState(name))];
    }
    void Play(const std::string& name) {
        // A fade of zero length followed by a zero step puts the state in place before any time
        // passes, so Run starts at the beginning of the motion.
        animator.CrossFadeInFixedTime(name, 0);
        animator.Step(0);
    }
    // Steps through `seconds`, calling `frame` after each step.
    void Run(float seconds, const std::function<void()>& frame = {}) {
        // The small margin keeps rounding in the summed t from adding a step; Run(Step) makes
        // exactly one. Other durations round up to whole steps, so 0.05 seconds takes two.
        for (float t = 0; t < seconds - 1e-4f; t += Step) {
            animator.Step(Step);
            if (frame) frame();
        }
    }
    float Height(B bone) const { return rig.Position(bone).y - rig.restPositions.at(bone).y; }
    // How far the lowest foot point is above its rest height.
    float LowestFoot() const {
        return std::min({Height(B::LeftFoot), Height(B::RightFoot), Height(B::LeftToes), Height(B::RightToes)});
    }
};

} // namespace

TEST(StageAnimation, EveryClipLoads) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets / "Clips")) {
        if (entry.path().extension() != ".json") continue;
        ++count;
        EXPECT_NO_THROW(HumanoidClip::Load(entry.path())) << entry.path();
    }
    // The 8 motions and 10 wait motions make 18, and the count also stops an empty directory from
    // passing.
    EXPECT_GE(count, 18);
}

TEST(StageAnimation, ControllerHasEveryMotionStateTheWaitMotionParameterAndStartsWaiting) {
    Player p;
    const auto& controller = *p.animator.Controller();
    ASSERT_EQ(controller.Layers().size(), 1u);
    const auto& layer = controller.Layers()[0];
    for (const auto& name : motions) {
        ASSERT_GE(layer.FindState(name), 0) << name;
        EXPECT_FALSE(p.State(name).loop) << name;
        EXPECT_TRUE(p.State(name).clip) << name;
    }
    for (const auto& name : waitMotions) {
        ASSERT_GE(layer.FindState(name), 0) << name;
        EXPECT_TRUE(p.State(name).loop) << name;
        EXPECT_TRUE(p.State(name).clip) << name;
    }
    // Exactly the two lists together, so a state added to the controller has to be added to one of
    // them.
    EXPECT_EQ(layer.states.size(), 18u);
    int waitMotion = controller.FindParameter(Animator::StringToHash("WaitMotion"));
    ASSERT_GE(waitMotion, 0);
    EXPECT_EQ(controller.Parameters()[static_cast<std::size_t>(waitMotion)].defaultValue, 0);

    p.Run(Step);
    // The first step enters the default state and reports it once.
    EXPECT_EQ(p.probe->Names(), std::vector<std::string>{"WAIT00"});
    EXPECT_TRUE(p.animator.GetCurrentAnimatorStateInfo(0).IsName("Base Layer.WAIT00"));
}

TEST(StageAnimation, EveryOneShotReturnsToTheWaitMotionTheParameterSelects) {
    for (const auto& motion : motions)
        for (int value = 0; value < static_cast<int>(waitMotions.size()); ++value) {
            Player p;
            p.animator.SetInteger(Animator::StringToHash("WaitMotion"), value);
            p.animator.CrossFadeInFixedTime(motion, 0.3f);
            float length = p.State(motion).Length();
            // At 85% of its length the motion must still be current. The second run goes half a
            // second past its end, leaving time for the transition back.
            p.Run(length * 0.85f);
            EXPECT_EQ(p.animator.GetCurrentAnimatorStateInfo(0).ShortName(), motion);
            p.Run(length * 0.15f + 0.5f);
            const std::string& expected = waitMotions[static_cast<std::size_t>(value)];
            EXPECT_EQ(p.animator.GetCurrentAnimatorStateInfo(0).ShortName(), expected) << motion << " " << value;
            // The three entries are the starting state, the motion and the selected wait motion.
            // With value 0 the last is WAIT00 again and still counts as a new entry. The assert
            // protects the indexing below.
            ASSERT_EQ(p.probe->entries.size(), 3u) << motion << " " << value;
            EXPECT_EQ(p.probe->entries[1].shortName, motion);
            EXPECT_EQ(p.probe->entries[2].shortName, expected);
            EXPECT_EQ(p.probe->entries[2].fullPath, "Base Layer." + expected);
        }
}

TEST(StageAnimation, FeetStayOnOrAboveTheGroundAndTouchIt) {
    // Motions that never leave the ground keep the lowest foot at its rest height throughout.
    const std::vector<std::string> airborne = {"JUMP00", "JUMP01", "RUN00_F", "WIN00"};
    std::vector<std::string> all = waitMotions;
    all.insert(all.end(), motions.begin(), motions.end());
    for (const auto& name : all) {
        Player p;
        p.Play(name);
        float lowest = 1e9f, highest = -1e9f;
        p.Run(p.State(name).Length(), [&] {
            lowest = std::min(lowest, p.LowestFoot());
            highest = std::max(highest, p.LowestFoot());
        });
        EXPECT_GE(lowest, -0.02f) << name << ": a foot sinks into the ground";
        // Together with the check above, the lowest point over the whole motion must lie between
        // -0.02 and 0.01.
        EXPECT_LE(lowest, 0.01f) << name << ": the feet never touch the ground";
        bool leaves = std::find(airborne.begin(), airborne.end(), name) != airborne.end();
        if (!leaves) {
            EXPECT_LE(highest, 0.01f) << name << ": both feet leave the ground";
        }
    }
}

TEST(StageAnimation, BothFeetStayPlantedInTheStandingIdles) {
    for (const char* name : {"WAIT00", "WAIT02", "POSE01", "POSE02", "POSE05", "POSE14", "POSE17"}) {
        Player p;
        p.Play(name);
        float highest = -1e9f;
        p.Run(p.State(name).Length(), [&] {
            // The lower of ankle and toes counts for each foot, so a raised heel is fine while the
            // toes stay down: heights of 0.05 and 0 give 0. The maximum then keeps the worst foot
            // and frame.
            for (auto [foot, toes] : {std::pair{B::LeftFoot, B::LeftToes}, std::pair{B::RightFoot, B::RightToes}})
                highest = std::max(highest, std::min(p.Height(foot), p.Height(toes)));
        });
        EXPECT_LT(highest, 0.015f) << name << ": a foot floats";
    }
}

TEST(StageAnimation, HandsHangBelowTheShouldersWhileStandingIdle) {
    for (const char* name : {"WAIT00", "WAIT02", "POSE01", "POSE02", "POSE14", "WALK00_F", "RUN00_F"}) {
        Player p;
        p.Play(name);
        // Holds the smallest shoulder-to-hand drop over both arms and all frames, so one raised
        // hand in one frame is enough to fail.
        float drop = 1e9f;
        p.Run(p.State(name).Length(), [&] {
            for (auto [upper, hand] :
                 {std::pair{B::LeftUpperArm, B::LeftHand}, std::pair{B::RightUpperArm, B::RightHand}})
                drop = std::min(drop, p.rig.Position(upper).y - p.rig.Position(hand).y);
        });
        EXPECT_GT(drop, 0.1f) << name;
    }
    // In the default idle the arms hang at the sides, on their own side of the body.
    Player p;
    p.Play("WAIT00");
    p.Run(1);
    EXPECT_GT(p.rig.Position(B::RightUpperArm).y - p.rig.Position(B::RightHand).y, 0.35f);
    // The figure's left side is at negative x.
    EXPECT_LT(p.rig.Position(B::LeftHand).x, -0.15f);
    EXPECT_GT(p.rig.Position(B::RightHand).x, 0.15f);
}

TEST(StageAnimation, JumpsRaiseTheHipsAndLiftTheFeet) {
    for (const char* name : {"JUMP00", "JUMP01"}) {
        Player p;
        p.Play(name);
        float hips = -1e9f, feet = -1e9f, crouch = 1e9f;
        p.Run(p.State(name).Length(), [&] {
            hips = std::max(hips, p.Height(B::Hips));
            crouch = std::min(crouch, p.Height(B::Hips));
            // LowestFoot takes the lowest of four points, so a high value means both feet were off
            // the ground in the same frame.
            feet = std::max(feet, p.LowestFoot());
        });
        EXPECT_GT(hips, 0.1f) << name;
        EXPECT_GT(feet, 0.08f) << name;
        EXPECT_LT(crouch, -0.05f) << name << ": no crouch before or after the jump";
    }
}

TEST(StageAnimation, HeldPosesAreDistinct) {
    const std::vector<std::string> poses = {"POSE01", "POSE02", "POSE05", "POSE14", "POSE17", "POSE23"};
    std::vector<HumanoidPose> samples;
    Player p;
    // Samples the clips directly at time 0, without stepping the animator, so neither blending nor
    // grounding affects the comparison.
    for (const auto& name : poses) samples.push_back(p.State(name).clip->Sample(0));
    for (std::size_t i = 0; i < poses.size(); ++i)
        for (std::size_t j = i + 1; j < poses.size(); ++j) {
            float degrees = 0;
            for (B bone : {B::LeftUpperArm, B::RightUpperArm, B::LeftLowerArm, B::RightLowerArm}) {
                float d = std::abs(Math::Dot(samples[i].Get(bone), samples[j].Get(bone)));
                // The angle is 2 * acos(|dot|), summed over four arm bones: 15 degrees of
                // difference in each gives 60 and passes. The cap at 1 matters because rounding
                // can push the dot product slightly above it, where acos returns NaN.
                degrees += 2 * std::acos(std::min(1.0f, d)) * Math::Rad2Deg;
            }
            EXPECT_GT(degrees, 40) << poses[i] << " and " << poses[j] << " look alike";
        }
}
