/*
 * Sends named text messages to a provider component and checks what comes out of its streams. The
 * fixture subscribes recorders to the streams, then the tests send messages directly or queue them
 * for the next frame and compare the recorded deliveries. Number messages publish at once, while a
 * head rotation is held and pushed once per frame. Float values that a stream hands over at
 * subscription are kept out of the record, so it starts with the first message.
 */
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"
#include "Scripts/Infrastructure/NumberCulture.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Inputs::AvatarNativeMessageEventProvider;

namespace {

using Delivery = std::pair<std::string, std::string>; // stream, value as text
using Message = std::pair<std::string, std::string>;  // method, argument

// Both expected and received values pass through here, so they compare as text with six decimals:
// 0.25 becomes 0.250000.
std::string Text(float v) { return std::to_string(v); }

// A provider on its own object, with a listener on every stream that records what it is told
// after subscribing.
class ProviderTest : public ::testing::Test {
protected:
    static constexpr const char* objectName = "NativeMessageEventProvider";

    // The format is fixed first so that texts like 0.5 read the same whatever the machine's
    // locale.
    void SetUp() override {
        NumberCulture::Of(runtime).SetFormat(NumberFormat::Invariant());
        provider = &runtime.CreateObject(objectName).AddComponent<AvatarNativeMessageEventProvider>();
        Listen();
    }

    // Subscribes to whatever provider points at, so a test that swaps in another provider must
    // call it again. Float values arriving inside Subscribe are dropped through the subscribing
    // flag; without it the held zeros would open the record.
    void Listen() {
        const std::pair<const char*, Engine::Observable<float>> floats[] = {
            {"volume", provider->OnReceiveNormalizedVolume()},
            {"A", provider->OnReceiveBlendShapeANormalized()},
            {"I", provider->OnReceiveBlendShapeINormalized()},
            {"U", provider->OnReceiveBlendShapeUNormalized()},
            {"E", provider->OnReceiveBlendShapeENormalized()},
            {"O", provider->OnReceiveBlendShapeONormalized()},
            {"BlinkL", provider->OnReceiveBlendShapeBlinkLNormalized()},
            {"BlinkR", provider->OnReceiveBlendShapeBlinkRNormalized()},
            {"Joy", provider->OnReceiveBlendShapeJoyNormalized()},
            {"Fun", provider->OnReceiveBlendShapeFunNormalized()},
            {"Sorrow", provider->OnReceiveBlendShapeSorrowNormalized()},
            {"Angry", provider->OnReceiveBlendShapeAngryNormalized()},
        };
        subscribing = true;
        for (const auto& [name, stream] : floats)
            stream.Subscribe([this, name = std::string(name)](float v) {
                if (!subscribing) deliveries.emplace_back(name, Text(v));
            });
        // Not guarded by the flag: an emote or motion event delivered during subscription would
        // show up in the record as an unexpected entry.
        provider->OnReceiveInitEmote().Subscribe([this] { deliveries.emplace_back("InitEmote", ""); });
        provider->OnPlayMotion().Subscribe(
            [this](DorozarIvazAvatar::Motions m) { deliveries.emplace_back("PlayMotion", std::string(ToString(m))); });
        provider->OnSetWaitMotion().Subscribe([this](DorozarIvazAvatar::WaitMotions m) {
            deliveries.emplace_back("SetWaitMotion", std::string(ToString(m)));
        });
        // Kept apart from deliveries because a rotation arrives every frame and would disturb the
        // exact comparisons.
        provider->OnReceivePhysicalHeadRotation().Subscribe(
            [this](const Engine::Quaternion& q) { pushes.push_back(q); });
        subscribing = false;
    }

    // Goes to the fixture's own runtime and is handled before it returns; the tests check the
    // result straight after.
    void Send(const std::string& method, const std::string& text) { runtime.SendMessage(objectName, method, text); }

    Engine::Runtime runtime;
    AvatarNativeMessageEventProvider* provider = nullptr;
    bool subscribing = false;
    std::vector<Delivery> deliveries;
    std::vector<Engine::Quaternion> pushes;
};

const char* const numberMessages[][2] = {
    {"ReceiveNormalizedVolume", "volume"},           {"ReceiveBlendShapeANormalized", "A"},
    {"ReceiveBlendShapeINormalized", "I"},           {"ReceiveBlendShapeUNormalized", "U"},
    {"ReceiveBlendShapeENormalized", "E"},           {"ReceiveBlendShapeONormalized", "O"},
    {"ReceiveBlendShapeBlinkLNormalized", "BlinkL"}, {"ReceiveBlendShapeBlinkRNormalized", "BlinkR"},
    {"ReceiveBlendShapeJoyNormalized", "Joy"},       {"ReceiveBlendShapeFunNormalized", "Fun"},
    {"ReceiveBlendShapeSorrowNormalized", "Sorrow"}, {"ReceiveBlendShapeAngryNormalized", "Angry"},
};

} // namespace

TEST_F(ProviderTest, MessagesNotifyExactlyAsTheirStreamsPromise) {
    // Each case lists messages and the exact deliveries in order. Volume is passed on when it
    // differs from the held value, which starts at 0; vowels are passed on each time. Of the four
    // motion texts, JUMP00 and 3 (WIN00) get through, while jump00 has the wrong case and 8 is
    // past the last defined number.
    const struct {
        const char* what;
        std::vector<Message> messages;
        std::vector<Delivery> expected;
    } cases[] = {
        {"a vowel is delivered", {{"ReceiveBlendShapeANormalized", "0.5"}}, {{"A", Text(0.5f)}}},
        {"no number, no delivery", {{"ReceiveBlendShapeANormalized", "abc"}, {"ReceiveBlendShapeANormalized", ""}}, {}},
        {"an equal volume is not repeated",
         {{"ReceiveNormalizedVolume", "0.3"}, {"ReceiveNormalizedVolume", "0.3"}},
         {{"volume", Text(0.3f)}}},
        {"an equal vowel is repeated",
         {{"ReceiveBlendShapeANormalized", "0.3"}, {"ReceiveBlendShapeANormalized", "0.3"}},
         {{"A", Text(0.3f)}, {"A", Text(0.3f)}}},
        {"no clamping",
         {{"ReceiveBlendShapeANormalized", "1.5"}, {"ReceiveNormalizedVolume", "-0.2"}},
         {{"A", Text(1.5f)}, {"volume", Text(-0.2f)}}},
        {"a first volume of 0 is no change", {{"ReceiveNormalizedVolume", "0"}}, {}},
        {"a volume back to 0 is a change",
         {{"ReceiveNormalizedVolume", "0.4"}, {"ReceiveNormalizedVolume", "0"}},
         {{"volume", Text(0.4f)}, {"volume", Text(0.0f)}}},
        {"motions by exact name or defined number",
         {{"PlayMotion", "JUMP00"}, {"PlayMotion", "jump00"}, {"PlayMotion", "8"}, {"PlayMotion", "3"}},
         {{"PlayMotion", "JUMP00"}, {"PlayMotion", "WIN00"}}},
        {"wait motions only from their own enumeration",
         {{"SetWaitMotion", "WALK00_F"}, {"SetWaitMotion", "JUMP00"}, {"PlayMotion", "WALK00_F"}},
         {{"SetWaitMotion", "WALK00_F"}}},
        {"an emote reset whatever the text",
         {{"InitEmote", "anything"}, {"InitEmote", ""}},
         {{"InitEmote", ""}, {"InitEmote", ""}}},
    };
    for (const auto& c : cases) {
        Engine::Runtime fresh; // each case on a provider that has heard nothing yet
        deliveries.clear();
        provider = &fresh.CreateObject(objectName).AddComponent<AvatarNativeMessageEventProvider>();
        Listen();
        // Send would reach the fixture's runtime, not this case's.
        for (const auto& [method, text] : c.messages) fresh.SendMessage(objectName, method, text);
        EXPECT_EQ(deliveries, c.expected) << c.what;
    }
}

TEST_F(ProviderTest, EachNumberMessageFeedsItsOwnStream) {
    for (const auto& [method, stream] : numberMessages) {
        deliveries.clear();
        Send(method, "0.25");
        // Compares the whole record, so a message that also reached a neighbouring stream would
        // fail here.
        EXPECT_EQ(deliveries, (std::vector<Delivery>{{stream, Text(0.25f)}})) << method;
    }
}

TEST_F(ProviderTest, NumbersAreReadInTheRuntimesCulture) {
    // Changed after the provider was created: the format must be looked up when a message arrives,
    // not kept from the start.
    NumberCulture::Of(runtime).SetFormat({",", "."});
    Send("ReceiveBlendShapeJoyNormalized", "0,5");
    Send("ReceiveBlendShapeJoyNormalized", "1.000,5");
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{"Joy", Text(0.5f)}, {"Joy", Text(1000.5f)}}));
}

TEST_F(ProviderTest, LateSubscribersGetTheHeldValueAtOnce) {
    Send("ReceiveBlendShapeBlinkRNormalized", "0.75");
    std::vector<float> seen;
    // BlinkR has heard 0.75 and BlinkL nothing, so the two subscriptions yield 0.75 and the
    // initial 0 without another message.
    provider->OnReceiveBlendShapeBlinkRNormalized().Subscribe([&](float v) { seen.push_back(v); });
    provider->OnReceiveBlendShapeBlinkLNormalized().Subscribe([&](float v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 0.0f}));
}

namespace {
// Records the order of the frame's steps around the head push.
class StepProbe : public Engine::Component {
public:
    using Component::Component;
    // Must be set before the first frame, because Update writes through it.
    std::vector<std::string>* log = nullptr;
    void Update() override { log->push_back("update"); }
};
} // namespace

TEST_F(ProviderTest, HeadRotationIsHeldAndPushedEveryFrameAfterTheAnimatedPose) {
    std::vector<std::string> steps;
    runtime.CreateObject("Probe").AddComponent<StepProbe>().log = &steps;
    runtime.AddSystem(Engine::FramePhase::Animation, [&] { steps.push_back("animation"); });
    provider->OnReceivePhysicalHeadRotation().Subscribe([&](const Engine::Quaternion&) { steps.push_back("push"); });

    // Runs one frame and returns the rotations pushed in that frame alone, so comparing with a
    // single-element list also checks that there was just one push.
    auto frame = [&] {
        pushes.clear();
        runtime.RunFrame(1.0f / 30);
        return pushes;
    };
    using Q = std::vector<Engine::Quaternion>;
    EXPECT_EQ(frame(), Q{Engine::Quat(0, 0, 0, 1)}) << "identity before any message";
    EXPECT_EQ(frame(), Q{Engine::Quat(0, 0, 0, 1)});
    EXPECT_EQ(steps, (std::vector<std::string>{"update", "animation", "push", "update", "animation", "push"}));

    // Empties what the last frame left, so that the next check would see a push made by the
    // message itself.
    pushes.clear();
    Send("ReceivePhysicalHeadRotation", R"({"x":0,"y":0.7071068,"z":0,"w":0.7071068})");
    EXPECT_TRUE(pushes.empty()) << "nothing is published by the message itself";
    EXPECT_EQ(frame(), Q{Engine::Quat(0, 0.7071068f, 0, 0.7071068f)});
    EXPECT_EQ(frame(), Q{Engine::Quat(0, 0.7071068f, 0, 0.7071068f)});

    // x, y and z are missing and become 0 rather than keeping the earlier 0.7071068 in y: a
    // message replaces the whole rotation.
    runtime.QueueMessage(objectName, "ReceivePhysicalHeadRotation", R"({"w":1})");
    EXPECT_EQ(frame(), Q{Engine::Quat(0, 0, 0, 1)}) << "a queued message runs before the frame's push";
    Send("ReceivePhysicalHeadRotation", R"({"x":0.5,"extra":[1,2],"w":2})");
    EXPECT_EQ(frame(), Q{Engine::Quat(0.5f, 0, 0, 2)}) << "neither normalised nor checked; other members ignored";
    Send("ReceivePhysicalHeadRotation", "{}");
    EXPECT_EQ(frame(), Q{Engine::Quat(0, 0, 0, 0)}) << "absent members are 0, even all of them";
}

TEST_F(ProviderTest, BadHeadRotationTextLogsAnErrorAndKeepsTheHeldRotation) {
    Send("ReceivePhysicalHeadRotation", R"({"x":0.1,"y":0.2,"z":0.3,"w":0.9})");
    const auto held = Engine::Quat(0.1f, 0.2f, 0.3f, 0.9f);
    // Covers text that is no JSON, JSON that isn't an object, and objects whose members have the
    // wrong type.
    for (const char* text : {"", "nope", "{", "[0,0,0,1]", "0.5", R"({"x":"0.5"})", R"({"w":true})", "null"}) {
        Engine::LogCapture log;
        Send("ReceivePhysicalHeadRotation", text);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u) << "text: " << text;
        pushes.clear();
        runtime.RunFrame(1.0f / 30);
        ASSERT_EQ(pushes.size(), 1u);
        // Compared exactly with the rotation sent at the start: a failed parse must not overwrite
        // even part of it.
        EXPECT_EQ(pushes[0], held) << "text: " << text;
    }
}

TEST_F(ProviderTest, NoTextBringsAnyMessageDown) {
    // Texts with an embedded zero byte are built with an explicit length, as a plain literal would
    // end at that byte. The long runs of brackets would exhaust the stack of a parser that
    // recurses per level without a limit, and the 262144 nines are far beyond the range of a
    // float.
    const std::string odd[] = {
        "",
        " ",
        std::string("\0", 1),
        std::string("0.5\0junk", 8),
        "\xFF\xFE\xFD",
        "\xC3",
        "-",
        "+",
        ".",
        ",",
        "e",
        "NaN",
        "-Infinity",
        "1e99999",
        "0x1p3",
        "null",
        "[]",
        "{",
        "}",
        R"({"x":1e400})",
        R"({"x":{"y":{"z":[1,2,{"w":null}]}}})",
        std::string(1 << 18, '9'),
        std::string(1 << 18, '['),
        std::string(1 << 16, ',') + "1",
        std::string(1 << 17, '{'),
    };
    std::vector<std::string> methods;
    for (const auto& [method, stream] : numberMessages) methods.emplace_back(method);
    for (const char* m : {"ReceivePhysicalHeadRotation", "InitEmote", "PlayMotion", "SetWaitMotion"})
        methods.emplace_back(m);

    Engine::LogCapture quiet; // the head rotation errors are expected
    std::size_t emotes = 0;
    for (const auto& text : odd) {
        for (const auto& method : methods) {
            // The same text takes both routes, handled at once and again inside the coming frame,
            // hence the two emotes per text.
            Send(method, text);
            runtime.QueueMessage(objectName, method, text);
            if (method == "InitEmote") emotes += 2;
        }
        runtime.RunFrame(1.0f / 30);
    }
    // None of the texts is a valid number, motion name or motion number, so InitEmote, which
    // ignores its text, accounts for the whole record: 25 texts times 2 makes 50.
    EXPECT_EQ(deliveries.size(), emotes) << "only the emote resets are delivered";
    for (const auto& [stream, value] : deliveries) EXPECT_EQ(stream, "InitEmote");
    // One frame is run per text, so one push per text shows that no message stopped the frame's
    // work.
    EXPECT_EQ(pushes.size(), std::size(odd)) << "the head push goes on every frame";
}
