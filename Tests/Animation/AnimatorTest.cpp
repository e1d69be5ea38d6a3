/*
 * Steps an Animator through fixed-length frames on a test rig and checks its states, fades, exit
 * times, parameters and entry hooks. Stage writes clips and a controller to a temporary directory,
 * loads them and installs the animation step on its own runtime. A test then assigns the
 * controller, calls Frames, and reads the result from the neck's yaw, the state name and the
 * entries the probe recorded. Each Stage is independent, so tests can run in any order.
 */
#include "ProbeBehaviour.h"
#include "TempDir.h"
#include "TestRig.h"

#include "Engine/Animation/AnimationSystem.h"
#include "Engine/Animation/Animator.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Core/Log.h"
#include "Engine/Math/Math.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Engine;
using B = HumanBodyBones;

namespace {

// Each state holds the neck at its own yaw, so the neck tells which state shows and how far a
// fade has got.
struct Stage {
    TempDir dir;
    Runtime runtime;
    // Members are initialized in declaration order: the rig needs the runtime, and the animator
    // needs the rig's root. Keep them in this order.
    TestRig rig = TestRig::Build(runtime);
    Animator& animator = rig.root->AddComponent<Animator>();
    std::shared_ptr<ProbeBehaviour> probe = std::make_shared<ProbeBehaviour>();
    std::shared_ptr<const AnimatorController> controller;
    int waitMotion = Animator::StringToHash("WaitMotion");

    Stage() {
        // Writes a clip with a single key at time 0, so the pose is the same throughout: hold("B",
        // 90, 1, true) keeps the neck at yaw 90 for a looping second.
        auto hold = [&](const char* name, int yaw, float duration, bool loop) {
            dir.Write(std::string(name) + ".clip.json",
                      "{\"duration\": " + std::to_string(duration) + ", \"loop\": " + (loop ? "true" : "false") +
                          R"(, "keys": [{"time": 0, "bones": {"neck": [0, )" + std::to_string(yaw) + ", 0]}}]}");
        };
        hold("A", 0, 1, true);
        hold("B", 90, 1, true);
        hold("C", -90, 1, true);
        hold("SHOT", 30, 1, false);
        // Only SHOT has transitions of its own; A, B and C are left through CrossFadeInFixedTime.
        // The conditions cover WaitMotion 0, 1 and 2, so a value such as 7 matches none of them.
        dir.Write("stage.controller.json", R"({
          "parameters": [{"name": "WaitMotion", "default": 0}, {"name": "Other", "default": 3}],
          "layers": [{
            "name": "Base Layer", "defaultState": "A", "behaviours": ["Probe"],
            "states": [{"name": "A", "clip": "A.clip.json"}, {"name": "B", "clip": "B.clip.json"},
                       {"name": "C", "clip": "C.clip.json"}, {"name": "SHOT", "clip": "SHOT.clip.json"}],
            "transitions": [
              {"from": "SHOT", "to": "A", "hasExitTime": true, "exitTime": 0.9, "duration": 0.2,
               "conditions": [{"parameter": "WaitMotion", "mode": "Equals", "value": 0}]},
              {"from": "SHOT", "to": "B", "hasExitTime": true, "exitTime": 0.9, "duration": 0.2,
               "conditions": [{"parameter": "WaitMotion", "mode": "Equals", "value": 1}]},
              {"from": "SHOT", "to": "C", "hasExitTime": true, "exitTime": 0.9, "duration": 0.2,
               "conditions": [{"parameter": "WaitMotion", "mode": "Equals", "value": 2}]}
            ]}]})");
        StateMachineBehaviourRegistry registry;
        auto shared = probe;
        // The factory returns the same probe instead of a new one, so the tests can read what the
        // controller's hook recorded.
        registry.Register("Probe", [shared] { return shared; });
        controller = AnimatorController::Load(dir.Path() / "stage.controller.json", registry);
        animator.SetHumanoid(rig.bones);
        AnimationSystem::Install(runtime);
    }

    // At the default step, 20 frames make one second. The clips last one second, so each frame
    // advances normalized time by 0.05.
    void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) runtime.RunFrame(dt);
    }
    // Yaw of the neck relative to its parent, in degrees (-180..180).
    float NeckYaw() const {
        float y = Math::ToEuler(rig.Bone(B::Neck).LocalRotation()).y;
        // Maps 270 to -90, so the yaw of C can be compared directly.
        return y > 180 ? y - 360 : y;
    }
    std::string State() const { return animator.GetCurrentAnimatorStateInfo(0).ShortName(); }
};

} // namespace

TEST(Animator, StartsInTheDefaultStateWithDefaultParametersAndEntersItOnce) {
    Stage s;
    s.animator.SetController(s.controller);
    EXPECT_TRUE(s.probe->entries.empty()); // the hook runs in the animation step
    EXPECT_EQ(s.animator.GetInteger(Animator::StringToHash("Other")), 3);
    s.Frames(10);
    ASSERT_EQ(s.probe->entries.size(), 1u);
    const auto& entry = s.probe->entries[0];
    EXPECT_EQ(entry.animator, &s.animator);
    EXPECT_EQ(entry.shortName, "A");
    EXPECT_EQ(entry.fullPath, "Base Layer.A");
    EXPECT_EQ(entry.layer, 0);
    EXPECT_TRUE(entry.matchesShort && entry.matchesFull);

    AnimatorStateInfo info = s.animator.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("A"));
    EXPECT_TRUE(info.IsName("Base Layer.A"));
    // The layer name alone does not identify a state; the short name and the full path do.
    EXPECT_FALSE(info.IsName("Base Layer"));
    EXPECT_FALSE(info.IsName("B"));
    // Ten frames of 0.05 s in a one-second clip, so the first frame already advances the time.
    EXPECT_NEAR(info.NormalizedTime(), 0.5f, 1e-4f);
    EXPECT_FALSE(s.animator.IsInTransition(0));

    // A new assignment starts over: defaults again, the default state entered again.
    s.animator.SetInteger(Animator::StringToHash("Other"), 7);
    // A fade of zero length, used to get away from the default state before the controller is
    // assigned again.
    s.animator.CrossFadeInFixedTime("B", 0);
    s.Frames(2);
    EXPECT_EQ(s.State(), "B");
    s.animator.SetController(s.controller);
    EXPECT_EQ(s.animator.GetInteger(Animator::StringToHash("Other")), 3);
    s.Frames(1);
    // The second A comes from the new assignment, although the controller object is the same.
    EXPECT_EQ(s.probe->Names(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(s.State(), "A");
}

TEST(Animator, CrossFadeBlendsOverTheFixedTimeFromTheNextStep) {
    Stage s;
    s.animator.SetController(s.controller);
    s.Frames(1);
    EXPECT_NEAR(s.NeckYaw(), 0, 0.01f);

    s.animator.CrossFadeInFixedTime("B", 0.4f);
    EXPECT_EQ(s.probe->Names().size(), 1u); // not yet
    s.Frames(4);                            // 0.2 s of 0.4 s
    EXPECT_EQ(s.probe->Names(), (std::vector<std::string>{"A", "B"}));
    // Halfway through the fade: 0.2 / 0.4 of the way from 0 to 90 degrees.
    EXPECT_NEAR(s.NeckYaw(), 45, 0.05f);
    EXPECT_TRUE(s.animator.IsInTransition(0));
    EXPECT_EQ(s.State(), "A"); // the state being faded out
    EXPECT_EQ(s.animator.GetNextAnimatorStateInfo(0).ShortName(), "B");

    // Eight frames make the full 0.4 s, so B becomes the current state and there is no next state
    // any more.
    s.Frames(4);
    EXPECT_NEAR(s.NeckYaw(), 90, 0.05f);
    EXPECT_FALSE(s.animator.IsInTransition(0));
    EXPECT_EQ(s.State(), "B");
    EXPECT_FALSE(s.animator.GetNextAnimatorStateInfo(0).Valid());
}

TEST(Animator, FixedTimeOffsetAndNormalizedTransitionTimeStartPartWay) {
    Stage s;
    s.animator.SetController(s.controller);
    s.Frames(1);
    // Starts B 0.3 s into its clip and the fade at half its length, which is 0.2 s of the 0.4 s.
    s.animator.CrossFadeInFixedTime("B", 0.4f, 0, 0.3f, 0.5f);
    s.Frames(1); // 0.2 s + 0.05 s of 0.4 s
    // 0.25 / 0.4 = 0.625, so the neck is at 56.25 degrees. The clip offset does not affect this;
    // it shows in the normalized time below, 0.3 + 0.05 = 0.35.
    EXPECT_NEAR(s.NeckYaw(), 90 * 0.625f, 0.05f);
    EXPECT_NEAR(s.animator.GetNextAnimatorStateInfo(0).NormalizedTime(), 0.35f, 1e-4f);
}

TEST(Animator, AFadeThatInterruptsAnotherStartsFromThePoseShown) {
    Stage s;
    s.animator.SetController(s.controller);
    s.Frames(1);
    s.animator.CrossFadeInFixedTime("B", 0.4f);
    s.Frames(4);
    ASSERT_NEAR(s.NeckYaw(), 45, 0.05f);
    s.animator.CrossFadeInFixedTime("C", 0.4f);
    s.Frames(4); // halfway from the frozen 45 degrees to C's -90
    // (45 - 90) / 2 = -22.5. A fade that started from B's full 90 degrees would be at 0 here, so
    // the value tells the two apart.
    EXPECT_NEAR(s.NeckYaw(), -22.5f, 0.05f);
    // B, the target of the interrupted fade, now counts as the state being left, although it was
    // never fully shown.
    EXPECT_EQ(s.State(), "B");
    s.Frames(4);
    EXPECT_NEAR(s.NeckYaw(), -90, 0.05f);
    EXPECT_EQ(s.probe->Names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Animator, AOneShotReturnsAfterItsExitTimeToTheStateTheParameterSelects) {
    for (int wait : {0, 1, 2}) {
        Stage s;
        s.animator.SetController(s.controller);
        s.animator.SetInteger(s.waitMotion, wait);
        s.animator.CrossFadeInFixedTime("SHOT", 0.1f);
        // The 0.1 s fade into SHOT is over after two frames, so the neck shows SHOT's yaw alone.
        s.Frames(17); // 0.85 s into the one-second clip
        EXPECT_EQ(s.State(), "SHOT");
        EXPECT_NEAR(s.NeckYaw(), 30, 0.05f);
        s.Frames(1); // crosses 0.9
        EXPECT_TRUE(s.animator.IsInTransition(0));
        // Picks one letter by index: 0 gives A, 1 gives B and 2 gives C, in line with the
        // controller's conditions.
        std::string expected = std::string(1, "ABC"[wait]);
        EXPECT_EQ(s.animator.GetNextAnimatorStateInfo(0).ShortName(), expected);
        // Four frames cover the transition's 0.2 s, so the wait state is now current and shows its
        // full yaw.
        s.Frames(4);
        EXPECT_EQ(s.State(), expected);
        const float yaws[] = {0, 90, -90};
        EXPECT_NEAR(s.NeckYaw(), yaws[wait], 0.05f);
        // A, SHOT and the wait state. A is entered too, although the fade to SHOT was requested
        // before the first frame.
        ASSERT_EQ(s.probe->entries.size(), 3u);
        EXPECT_EQ(s.probe->entries[2].shortName, expected);
        EXPECT_EQ(s.probe->entries[2].fullPath, "Base Layer." + expected);
        EXPECT_TRUE(s.probe->entries[2].matchesFull);
        // Two seconds are two full loops, and the entry count shows that looping does not enter
        // the state again.
        s.Frames(40); // looping wait states stay
        EXPECT_EQ(s.probe->entries.size(), 3u);
    }
    // With no transition that holds, the one-shot holds its last frame.
    Stage s;
    s.animator.SetController(s.controller);
    s.animator.SetInteger(s.waitMotion, 7);
    s.animator.CrossFadeInFixedTime("SHOT", 0.1f);
    // Two seconds, well past the exit time and the end of the clip.
    s.Frames(40);
    EXPECT_EQ(s.State(), "SHOT");
}

TEST(Animator, BadRequestsAreWarningsAndChangeNothing) {
    Stage s;
    LogCapture log;
    s.animator.CrossFadeInFixedTime("A", 0.3f);
    EXPECT_TRUE(log.Contains("no controller"));
    s.animator.SetController(s.controller);
    s.Frames(1);
    s.animator.CrossFadeInFixedTime("JUMP99", 0.3f);
    EXPECT_TRUE(log.Contains("\"JUMP99\""));
    s.animator.CrossFadeInFixedTime("B", 0.3f, 4);
    EXPECT_TRUE(log.Contains("layer 4"));
    s.animator.SetInteger(Animator::StringToHash("Nope"), 1);
    EXPECT_TRUE(log.Contains("does not exist"));
    EXPECT_EQ(s.animator.GetInteger(Animator::StringToHash("Nope")), 0);
    // One each for the missing controller, the unknown state, the missing layer and the unknown
    // parameter. Reading the unknown parameter gives 0 and adds no warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
    s.Frames(3);
    EXPECT_EQ(s.State(), "A");
    // Asking about a layer that does not exist gives an invalid info instead of throwing.
    EXPECT_FALSE(s.animator.GetCurrentAnimatorStateInfo(3).Valid());
}

TEST(Animator, ParameterIdsAreStableNameHashes) {
    // The values are spelled out, so a different hash function fails here even if it is consistent
    // with itself. The ids are signed, which is why they can be negative.
    EXPECT_EQ(Animator::StringToHash(""), -2128831035);
    EXPECT_EQ(Animator::StringToHash("a"), -468965076);
    EXPECT_EQ(Animator::StringToHash("WaitMotion"), -1069376894);
    EXPECT_EQ(Animator::StringToHash("Base Layer.WAIT00"), -1399219100);
    EXPECT_NE(Animator::StringToHash("WAIT00"), Animator::StringToHash("WAIT02"));
}

TEST(Animator, AThrowingHookIsLoggedAndOnlyEnabledAnimatorsOnActiveObjectsAdvance) {
    struct Throwing : StateMachineBehaviour {
        void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { throw std::runtime_error("boom"); }
    };
    Stage s;
    StateMachineBehaviourRegistry registry;
    // Uses the name the controller file already refers to, so the same file loads with a hook that
    // throws.
    registry.Register<Throwing>("Probe");
    auto throwing = AnimatorController::Load(s.dir.Path() / "stage.controller.json", registry);
    LogCapture log;
    s.animator.SetController(throwing);
    s.Frames(2);
    EXPECT_TRUE(log.Contains("boom"));
    // Two frames give one error, because the hook runs on entry and not on each step. The time
    // below still reaches 0.1, so the exception does not hold up the animation.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_NEAR(s.animator.GetCurrentAnimatorStateInfo(0).NormalizedTime(), 0.1f, 1e-4f);

    s.animator.SetEnabled(false);
    s.Frames(2);
    EXPECT_NEAR(s.animator.GetCurrentAnimatorStateInfo(0).NormalizedTime(), 0.1f, 1e-4f);
    s.animator.SetEnabled(true);
    s.rig.root->SetActive(false);
    s.Frames(2);
    EXPECT_NEAR(s.animator.GetCurrentAnimatorStateInfo(0).NormalizedTime(), 0.1f, 1e-4f);
    s.rig.root->SetActive(true);
    s.Frames(2);
    // Continues from 0.1 by two frames. The four frames spent disabled or inactive are not made up
    // for.
    EXPECT_NEAR(s.animator.GetCurrentAnimatorStateInfo(0).NormalizedTime(), 0.2f, 1e-4f);
}
