/*
 * Drives the avatar's face through host messages and checks what reaches the blend shape proxy:
 * vowels, eyes, emotions and automatic blinking. Tests send text to the input object, step frames
 * so that it is delivered, then read values or the write log of a RecordingProxyComponent. The
 * blinker runs in the same frames, so a test that cares about Blink pauses it, delivers with Send
 * outside the frame loop, or filters its writes out. Times are counted in frames, thirty to a
 * second. The last test runs on a stage that has no avatar yet.
 */
#include "PuppetStage.h"
#include "RecordingProxyComponent.h"

#include "Engine/Core/Log.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Vrm/Blinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Vrm::BlendShapePreset;
using P = Vrm::BlendShapePreset;

namespace {

constexpr const char* inputs = "NativeMessageEventProvider";

class FaceTest : public ::testing::Test {
protected:
    // One frame runs before the load, so the avatar arrives on a stage that is already running.
    void SetUp() override {
        stage.Frames(1);
        avatar = stage.Load();
    }

    float Value(BlendShapePreset preset) const { return avatar.proxy->GetValue(preset); }
    // Queues the message and runs the one frame that delivers it, so every call also moves time on
    // by a frame. The tests below count that delivery frame as frame 0.
    void Message(const std::string& method, const std::string& text = "") {
        stage.Queue(inputs, method, text);
        stage.Frames(1);
    }
    // Blink writes by the blinker and nobody else: frames in which only it runs.
    bool BlinkerWritesWithin(int frames) {
        // Earlier writes would count as blinks without this. The log then grows over the whole
        // loop, and only a value above 0 counts, because a write of 0 does not show a blink. The
        // search ends at the first hit, so fewer than `frames` frames may have run.
        avatar.proxy->ClearLog();
        for (int i = 0; i < frames; ++i) {
            stage.Frames(1);
            for (float v : avatar.proxy->WritesOf(P::Blink))
                if (v > 0) return true;
        }
        return false;
    }

    PuppetStage stage;
    HandAvatar avatar;
};

TEST_F(FaceTest, VolumeClearsTheVowelsAndCrossFadesOEA) {
    // The value 0.5 lies in the middle band: E is (0.5 - 0.33) * 3 = 0.51 and O is the rest, 0.49.
    // In the upper band A takes over from E: 0.8 gives (0.8 - 0.66) * 3 = 0.42 and 0.58. Nothing
    // is limited, so 2 gives 4.02 and -3.02.
    struct Case {
        const char* volume;
        float a, e, o;
    };
    // Worked by hand from the band edges 0.33 and 0.66 and the slope 3.
    const Case cases[] = {
        {"0.1", 0, 0, 0.3f},     {"0.5", 0, 0.51f, 0.49f}, {"0.8", 0.42f, 0.58f, 0},
        {"1", 1.02f, -0.02f, 0}, {"2", 4.02f, -3.02f, 0},  {"0", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        for (const char* vowel : {"A", "I", "U", "E", "O"})
            Message(std::string("ReceiveBlendShape") + vowel + "Normalized", "0.9");
        Message("ReceiveNormalizedVolume", c.volume);
        EXPECT_NEAR(Value(P::A), c.a, 1e-5f);
        EXPECT_NEAR(Value(P::E), c.e, 1e-5f);
        EXPECT_NEAR(Value(P::O), c.o, 1e-5f);
        EXPECT_EQ(Value(P::I), 0);
        EXPECT_EQ(Value(P::U), 0);
    }
}

TEST_F(FaceTest, VolumeWritesTheFiveZerosFirstAndRepeatsNothingForAnEqualValue) {
    avatar.proxy->ClearLog();
    Message("ReceiveNormalizedVolume", "0.5");
    std::vector<P> order;
    // The blinker may write Blink in the same frame, which would make the order depend on its
    // timing.
    for (const auto& [preset, value] : avatar.proxy->writes)
        if (preset != P::Blink) order.push_back(preset);
    // O and E appear twice: once cleared with the others, then set to 0.49 and 0.51 for the middle
    // band.
    EXPECT_EQ(order, (std::vector<P>{P::A, P::I, P::U, P::E, P::O, P::O, P::E}));

    avatar.proxy->ClearLog();
    Message("ReceiveBlendShapeANormalized", "0.3");
    Message("ReceiveNormalizedVolume", "0.5"); // unchanged: not delivered, A stays
    EXPECT_FLOAT_EQ(Value(P::A), 0.3f);
}

TEST_F(FaceTest, VowelsAreIndependentAndClamped) {
    Message("ReceiveBlendShapeANormalized", "0.7");
    Message("ReceiveBlendShapeINormalized", "0.4");
    EXPECT_FLOAT_EQ(Value(P::A), 0.7f);
    EXPECT_FLOAT_EQ(Value(P::I), 0.4f);

    struct Case {
        const char* text;
        float shown;
    };
    // Direct vowel messages are held within 0..1, unlike the volume, where an input of 1 already
    // drives A to 1.02.
    const Case cases[] = {{"1.5", 1}, {"-0.5", 0}, {"0.25", 0.25f}, {"1", 1}, {"0", 0}};
    const std::pair<const char*, P> vowels[] = {{"A", P::A}, {"I", P::I}, {"U", P::U}, {"E", P::E}, {"O", P::O}};
    for (const auto& [name, preset] : vowels)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.text);
            Message(std::string("ReceiveBlendShape") + name + "Normalized", c.text);
            EXPECT_FLOAT_EQ(Value(preset), c.shown);
        }
}

TEST_F(FaceTest, EyesAreLimitedAboveOnly) {
    struct Case {
        const char* text;
        float shown;
    };
    // Only the upper end is cut: 3 becomes 1, while -1 passes through unchanged.
    const Case cases[] = {{"0.8", 0.8f}, {"3", 1}, {"-1", -1}, {"1", 1}, {"0", 0}};
    for (const auto& [eye, preset] : {std::pair{"L", P::Blink_L}, std::pair{"R", P::Blink_R}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(eye) + " " + c.text);
            // The log is emptied for each case so that the search below finds this case's write
            // and not an earlier one to the same eye.
            avatar.proxy->ClearLog();
            // Delivered at once, so no blinker step runs between the write and the check.
            stage.Send(inputs, std::string("ReceiveBlendShapeBlink") + eye + "Normalized", c.text);
            EXPECT_FLOAT_EQ(Value(preset), c.shown);
            EXPECT_EQ(Value(P::Blink), 0);
            // Blink is set to 0 before the eye.
            auto& w = avatar.proxy->writes;
            auto eyeWrite = std::find_if(w.begin(), w.end(), [&](const auto& x) { return x.first == preset; });
            // Both assertions protect the step back below: the eye must have been written, and
            // something must have been written before it, or `eyeWrite - 1` would point outside
            // the log.
            ASSERT_NE(eyeWrite, w.end());
            ASSERT_NE(eyeWrite, w.begin());
            EXPECT_EQ(*(eyeWrite - 1), (RecordingProxyComponent::Write{P::Blink, 0.0f}));
        }
}

TEST_F(FaceTest, LeftEyePausesBlinkingForOneSecondAfterItsLastMessage) {
    // The right eye is opened to a value of its own first, so that the restart can be seen to
    // reset both eyes and not just the one that paused blinking.
    Message("ReceiveBlendShapeBlinkRNormalized", "0.6");
    Message("ReceiveBlendShapeBlinkLNormalized", "0.8"); // frame 0
    EXPECT_EQ(Value(P::Blink), 0);
    EXPECT_FLOAT_EQ(Value(P::Blink_L), 0.8f);
    ASSERT_NE(stage.Blinker(), nullptr);
    EXPECT_FALSE(stage.Blinker()->Enabled());

    avatar.proxy->ClearLog();
    // 28 frames are about 0.93 s, just short of the restart.
    stage.Frames(28); // frame 28
    EXPECT_FALSE(stage.Blinker()->Enabled());
    EXPECT_TRUE(avatar.proxy->WritesOf(P::Blink).empty()) << "a paused blinker writes nothing";
    EXPECT_FLOAT_EQ(Value(P::Blink_L), 0.8f);

    stage.Frames(1); // frame 29
    EXPECT_FALSE(stage.Blinker()->Enabled());
    stage.Frames(1); // frame 30: one second after the message
    EXPECT_TRUE(stage.Blinker()->Enabled());
    // The restart puts both eyes back to 0 as it turns the blinker on, otherwise a half closed eye
    // would stay under the automatic blinks.
    EXPECT_EQ(Value(P::Blink_L), 0);
    EXPECT_EQ(Value(P::Blink_R), 0);
    EXPECT_TRUE(BlinkerWritesWithin(180)) << "automatic blinking resumes";
}

TEST_F(FaceTest, EveryLeftEyeMessagePostponesTheRestart) {
    Message("ReceiveBlendShapeBlinkLNormalized", "0.8"); // frame 0
    stage.Frames(14);
    // The text equals the previous one and must still count. An equal volume is dropped, but an
    // equal eye message moves the restart from frame 30 to frame 45.
    Message("ReceiveBlendShapeBlinkLNormalized", "0.8"); // frame 15
    // Frame 43 is well past frame 30, so a timer left over from the first message would already
    // have fired.
    stage.Frames(28);                                    // frame 43
    EXPECT_FALSE(stage.Blinker()->Enabled());
    EXPECT_FLOAT_EQ(Value(P::Blink_L), 0.8f);
    stage.Frames(2); // frame 45
    EXPECT_TRUE(stage.Blinker()->Enabled());
    EXPECT_EQ(Value(P::Blink_L), 0);
}

TEST_F(FaceTest, RightEyeAloneLeavesBlinkingOn) {
    Message("ReceiveBlendShapeBlinkRNormalized", "1");
    EXPECT_FLOAT_EQ(Value(P::Blink_R), 1);
    EXPECT_TRUE(stage.Blinker()->Enabled());
    // 40 frames outlast the 30 after which a left eye message would have reset both eyes.
    stage.Frames(40);
    EXPECT_FLOAT_EQ(Value(P::Blink_R), 1) << "no restart timer zeroes the eyes";
    EXPECT_TRUE(BlinkerWritesWithin(180));
}

// Neutral takes what the shown emotion leaves, 1 minus its value: 0.6 leaves 0.4. Neither side is
// limited, so 1.2 leaves -0.2.
TEST_F(FaceTest, EmotionsAreExclusive) {
    Message("ReceiveBlendShapeJoyNormalized", "0.6");
    EXPECT_FLOAT_EQ(Value(P::Joy), 0.6f);
    EXPECT_NEAR(Value(P::Neutral), 0.4f, 1e-6f);

    Message("ReceiveBlendShapeFunNormalized", "0.3");
    EXPECT_EQ(Value(P::Joy), 0);
    EXPECT_FLOAT_EQ(Value(P::Fun), 0.3f);
    EXPECT_NEAR(Value(P::Neutral), 0.7f, 1e-6f);

    Message("ReceiveBlendShapeAngryNormalized", "1.2");
    EXPECT_EQ(Value(P::Fun), 0);
    EXPECT_FLOAT_EQ(Value(P::Angry), 1.2f);
    EXPECT_NEAR(Value(P::Neutral), -0.2f, 1e-6f);

    Message("ReceiveBlendShapeJoyNormalized", "0.6");
    // An emotion sent as 0 still clears the others: Joy drops from 0.6 to 0 and Neutral returns to
    // 1.
    Message("ReceiveBlendShapeSorrowNormalized", "0");
    for (P emotion : {P::Joy, P::Fun, P::Sorrow, P::Angry}) EXPECT_EQ(Value(emotion), 0);
    EXPECT_FLOAT_EQ(Value(P::Neutral), 1);
}

TEST_F(FaceTest, AShownEmotionHoldsBlinkingOffUntilOneSecondAfterItsLastFrame) {
    Message("ReceiveBlendShapeJoyNormalized", "0.6");
    // 60 frames are twice the pause, so a pause started only by the message itself would have
    // ended long before.
    stage.Frames(60);
    EXPECT_FALSE(stage.Blinker()->Enabled()) << "every frame showing an emotion pauses blinking";

    Message("InitEmote", "anything"); // frame 0: no emotion left; the last emoting frame was -1
    for (P emotion : {P::Joy, P::Fun, P::Sorrow, P::Angry}) EXPECT_EQ(Value(emotion), 0);
    EXPECT_FLOAT_EQ(Value(P::Neutral), 1);
    stage.Frames(28); // frame 28
    EXPECT_FALSE(stage.Blinker()->Enabled());
    stage.Frames(1); // frame 29: one second after frame -1
    EXPECT_TRUE(stage.Blinker()->Enabled());
    EXPECT_TRUE(BlinkerWritesWithin(180));
}

TEST_F(FaceTest, ANewAvatarGetsAFreshBlinkerAndNoReplayedValues) {
    Message("ReceiveBlendShapeANormalized", "0.7");
    Message("ReceiveBlendShapeBlinkLNormalized", "0.8"); // frame 0: restart pending
    // Nine frames on, the restart is still 21 frames away when the avatar is replaced.
    stage.Frames(9);
    HandAvatar second = stage.Load(HandAvatarOptions::Named("Second"));
    ASSERT_NE(stage.Blinker(), nullptr);
    // The first blinker was paused by the eye message; the new one starts enabled and does not
    // take that state over.
    EXPECT_TRUE(stage.Blinker()->Enabled());
    EXPECT_EQ(second.proxy->GetValue(P::A), 0) << "streams do not replay to the new avatar";

    stage.Frames(20); // frame 29
    EXPECT_TRUE(second.proxy->WritesOf(P::Blink_L).empty());
    stage.Frames(1); // frame 30: the pending restart still fires, for the new avatar's eyes
    // Exactly one write of 0 per eye: the restart fires once, and the old 0.8 never reaches this
    // avatar.
    EXPECT_EQ(second.proxy->WritesOf(P::Blink_L), std::vector<float>{0.0f});
    EXPECT_EQ(second.proxy->WritesOf(P::Blink_R), std::vector<float>{0.0f});
    EXPECT_TRUE(stage.Blinker()->Enabled());
}

// Does not use the fixture, because its SetUp loads an avatar.
TEST(FaceWithoutAvatar, EveryMessageBeforeTheFirstAvatarDoesNothing) {
    PuppetStage stage;
    Engine::LogCapture log;
    stage.Frames(1);
    const char* numberMessages[] = {
        "ReceiveNormalizedVolume",           "ReceiveBlendShapeANormalized",      "ReceiveBlendShapeINormalized",
        "ReceiveBlendShapeUNormalized",      "ReceiveBlendShapeENormalized",      "ReceiveBlendShapeONormalized",
        "ReceiveBlendShapeBlinkLNormalized", "ReceiveBlendShapeBlinkRNormalized", "ReceiveBlendShapeJoyNormalized",
        "ReceiveBlendShapeFunNormalized",    "ReceiveBlendShapeSorrowNormalized", "ReceiveBlendShapeAngryNormalized",
    };
    for (const char* method : numberMessages) stage.Queue(inputs, method, "0.7");
    stage.Queue(inputs, "InitEmote");
    stage.Queue(inputs, "ReceivePhysicalHeadRotation", R"({"x":0,"y":0.7071068,"z":0,"w":0.7071068})");
    stage.Queue(inputs, "PlayMotion", "JUMP00");
    stage.Queue(inputs, "SetWaitMotion", "POSE05");
    for (const char* method : {"ReceiveVerticalPositionOffset", "ReceiveHorizontalPositionOffset",
                               "ReceiveVerticalRotation", "ReceiveHorizontalRotation", "ReceiveZoom"})
        stage.Queue("MainCamera", method, "0.3");
    // Long enough for a one second restart set off by the left eye message to fall due with no
    // avatar present.
    stage.Frames(40);

    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Exception), 0u);
    EXPECT_EQ(stage.Blinker(), nullptr);
    EXPECT_TRUE(stage.bridge.CallsOf("onStartAnimation").empty());

    // The first avatar shows none of it: the face starts from nothing written by the host.
    HandAvatar avatar = stage.Load();
    stage.Frames(1);
    // Blink is not in the list, because the new avatar's own blinker may write it.
    for (P preset : {P::A, P::I, P::U, P::E, P::O, P::Blink_L, P::Blink_R, P::Joy, P::Fun, P::Sorrow, P::Angry})
        EXPECT_TRUE(avatar.proxy->WritesOf(preset).empty()) << ToString(preset);
}

} // namespace
