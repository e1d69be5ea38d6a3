/*
 * Sends motion messages and checks both of their effects: the animator's cross fade and the
 * onStartAnimation call the host gets when a state is entered. The bridge collects calls until it
 * is cleared, so tests compare the whole sequence of names, including the waiting motion the
 * controller returns to by itself. Further tests replace or remove the avatar, let the host throw,
 * and finally call the state hook directly.
 */
#include "PuppetStage.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Scripts/DorozarIvazAvatar/AvatarAnimationSetter.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarStateMachineBehaviour.h"
#include "Scripts/DorozarIvazAvatar/Motions.h"
#include "Scripts/DorozarIvazAvatar/WaitMotions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Names = std::vector<std::string>;

namespace {

constexpr const char* inputs = "NativeMessageEventProvider";

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage.Frames(1);
        avatar = stage.Load();
        // Lets the default state be entered and announced, so that the Clear below removes its
        // WAIT00 from every test's list.
        stage.Frames(3);
        stage.bridge.Clear();
    }

    Engine::Animator& Animator() const { return *avatar.animator; }
    bool Playing(const char* state) const { return Animator().GetCurrentAnimatorStateInfo(0).IsName(state); }
    // The parameter holds the number of the chosen waiting motion: 0 for WAIT00, 2 for POSE01 and
    // 4 for POSE05 in the tests below.
    int WaitMotion() const { return Animator().GetInteger(Engine::Animator::StringToHash("WaitMotion")); }
    // Runs frames until the host has heard of `count` state entries; false after `limit` frames.
    bool FramesUntilStarted(std::size_t count, int limit) {
        for (int i = 0; i < limit && stage.StartedAnimations().size() < count; ++i) stage.Frames(1);
        return stage.StartedAnimations().size() >= count;
    }

    PuppetStage stage;
    HandAvatar avatar;
};

TEST_F(MotionTest, PlayMotionCrossFadesForThreeTenthsOfASecondAndTellsTheHost) {
    stage.Queue(inputs, "PlayMotion", "JUMP00");
    stage.Frames(1);
    EXPECT_TRUE(Animator().IsInTransition(0));
    EXPECT_TRUE(Animator().GetNextAnimatorStateInfo(0).IsName("JUMP00"));
    EXPECT_TRUE(Playing("WAIT00")) << "the state being faded out";
    EXPECT_EQ(stage.StartedAnimations(), Names{"JUMP00"}) << "sent when the state is entered";
    EXPECT_EQ(stage.bridge.CallsOf("onStartAnimation")[0].className, "OmbraBridgeObject");

    stage.Frames(7); // 8 frames: 0.27 s of 0.3 s
    EXPECT_TRUE(Animator().IsInTransition(0));
    stage.Frames(3); // 11 frames: 0.37 s
    EXPECT_FALSE(Animator().IsInTransition(0));
    EXPECT_TRUE(Playing("JUMP00"));
    EXPECT_TRUE(Animator().GetCurrentAnimatorStateInfo(0).IsName("Base Layer.JUMP00"));

    // The controller's own way back to the waiting motion is announced too.
    ASSERT_TRUE(FramesUntilStarted(2, 90));
    EXPECT_EQ(stage.StartedAnimations(), (Names{"JUMP00", "WAIT00"}));
}

TEST_F(MotionTest, SetWaitMotionCrossFadesAndSetsTheParameter) {
    stage.Queue(inputs, "SetWaitMotion", "POSE05");
    stage.Frames(1);
    EXPECT_EQ(WaitMotion(), 4);
    EXPECT_TRUE(Animator().IsInTransition(0));
    EXPECT_TRUE(Animator().GetNextAnimatorStateInfo(0).IsName("POSE05"));
    EXPECT_EQ(stage.StartedAnimations(), Names{"POSE05"});
    stage.Frames(10);
    EXPECT_TRUE(Playing("POSE05"));

    // A one-shot motion returns to the chosen waiting motion.
    stage.Queue(inputs, "PlayMotion", "WIN00");
    // Three entries: the fade to POSE05, WIN00, and the return, which follows the parameter and so
    // leads to POSE05 and not to WAIT00.
    ASSERT_TRUE(FramesUntilStarted(3, 120));
    EXPECT_EQ(stage.StartedAnimations(), (Names{"POSE05", "WIN00", "POSE05"}));
    EXPECT_EQ(WaitMotion(), 4);
}

TEST_F(MotionTest, ANewAvatarRestartsInTheDefaultState) {
    stage.Queue(inputs, "SetWaitMotion", "WALK00_F");
    // 15 frames are half a second, longer than the 0.3 s fade, so the walk is the current state
    // and no longer the next one.
    stage.Frames(15);
    ASSERT_TRUE(Playing("WALK00_F"));
    stage.bridge.Clear();

    HandAvatar second = stage.Load(HandAvatarOptions::Named("Second"));
    ASSERT_NE(second.animator->Controller(), nullptr);
    stage.Frames(1);
    EXPECT_TRUE(second.animator->GetCurrentAnimatorStateInfo(0).IsName("WAIT00"));
    EXPECT_FALSE(second.animator->IsInTransition(0));
    // The waiting motion chosen for the first avatar is not carried over; the parameter starts at
    // 0 again.
    EXPECT_EQ(second.animator->GetInteger(Engine::Animator::StringToHash("WaitMotion")), 0);
    EXPECT_EQ(stage.StartedAnimations(), Names{"WAIT00"}) << "the default state is a motion state";

    // Requests now reach the new avatar.
    stage.Queue(inputs, "PlayMotion", "LOSE00");
    stage.Frames(1);
    EXPECT_TRUE(second.animator->GetNextAnimatorStateInfo(0).IsName("LOSE00"));
}

TEST_F(MotionTest, RequestsWithoutAvatarDoNothingAndTheNextAvatarIsFound) {
    stage.Registry().DestroyAvatar();
    // Starts after the avatar is gone, so only what the requests themselves log is counted.
    Engine::LogCapture log;
    stage.Queue(inputs, "PlayMotion", "JUMP00");
    stage.Queue(inputs, "SetWaitMotion", "POSE01");
    stage.Frames(5);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error) + log.Count(Engine::LogLevel::Exception), 0u);
    EXPECT_TRUE(stage.StartedAnimations().empty());

    HandAvatar second = stage.Load(HandAvatarOptions::Named("Second"));
    // The same request as the one that found no avatar. It must get through now, although its text
    // has not changed.
    stage.Queue(inputs, "SetWaitMotion", "POSE01");
    stage.Frames(1);
    EXPECT_TRUE(second.animator->GetNextAnimatorStateInfo(0).IsName("POSE01"));
    EXPECT_EQ(second.animator->GetInteger(Engine::Animator::StringToHash("WaitMotion")), 2);
}

TEST_F(MotionTest, AHostThatThrowsDoesNotStopTheMotion) {
    // The bridge still records a call that it makes fail, which is why the names can be checked
    // below.
    stage.bridge.FailMethod("onStartAnimation");
    Engine::LogCapture log;
    stage.Queue(inputs, "PlayMotion", "JUMP01");
    stage.Frames(1);
    EXPECT_EQ(stage.StartedAnimations(), Names{"JUMP01"}) << "the call reached the host";
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u) << "the engine logs the hook's failure";
    EXPECT_TRUE(Animator().GetNextAnimatorStateInfo(0).IsName("JUMP01"));
    // The failed call must not hold up the controller either: the motion still ends and WAIT00 is
    // entered.
    ASSERT_TRUE(FramesUntilStarted(2, 90));
    EXPECT_EQ(stage.StartedAnimations(), (Names{"JUMP01", "WAIT00"}));
}

TEST_F(MotionTest, TheStateHookNamesEveryMotionStateOnceAndNothingElse) {
    DorozarIvazAvatar::AvatarStateMachineBehaviour hook;
    Names expected;
    for (auto m : DorozarIvazAvatar::AllMotions()) expected.emplace_back(ToString(m));
    for (auto m : DorozarIvazAvatar::AllWaitMotions()) expected.emplace_back(ToString(m));
    // Guards the loop below, which would pass without checking anything if the lists came back
    // empty.
    ASSERT_EQ(expected.size(), 18u);
    for (const auto& name : expected) {
        SCOPED_TRACE(name);
        // Cleared for every name, so the comparison also fails if the hook announces a state
        // twice.
        stage.bridge.Clear();
        hook.OnStateEnter(Animator(), Engine::AnimatorStateInfo(name, "Base Layer." + name, 0, 1, false), 0);
        EXPECT_EQ(stage.StartedAnimations(), Names{name});
    }
    stage.bridge.Clear();
    // Near misses: another state, a different case, the layer's own name and a name cut short.
    // Only a complete, exact match may be announced.
    for (const char* other : {"RelaxedHands", "jump00", "Base Layer", "WAIT0"})
        hook.OnStateEnter(Animator(), Engine::AnimatorStateInfo(other, std::string("Base Layer.") + other, 0, 1, false),
                          0);
    EXPECT_TRUE(stage.StartedAnimations().empty());
}

} // namespace
