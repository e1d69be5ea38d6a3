/*
 * Tests the C interface together with the C++ stage behind it. StageOf leads from the C handle to
 * the stage and its Runtime, where a test can find components, subscribe to their events and add
 * systems to frame phases, while messages and frames still go through the stage_* calls. This
 * shows which arguments are refused and when a message is delivered: sending only queues it, and a
 * later frame runs it, in sending order even when another thread sends.
 */
#include "Host/StageApi.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"
#include "Host/Stage.h"
#include "Host/StageHandle.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct StageDeleter {
    void operator()(stage_t* s) const { stage_destroy(s); }
};
using StageHandle = std::unique_ptr<stage_t, StageDeleter>;

stage_t* MakeStage() {
    stage_config config;
    stage_config_init(&config);
    config.assets_dir = STAGE_SOURCE_DIR "/Assets";
    return stage_create(&config);
}

// Throws instead of returning null, so callers can chain on the result; gtest reports the
// exception as a failure of the calling test.
Inputs::AvatarNativeMessageEventProvider& Provider(stage_t* s) {
    auto* provider = Host::StageOf(s)->GetRuntime().FindComponent<Inputs::AvatarNativeMessageEventProvider>();
    if (!provider) throw std::runtime_error("the stage scene has no input provider");
    return *provider;
}

} // namespace

// Messages name their target object, so renaming one of these in the scene would cut off the hosts
// that send to it.
TEST(StageScene, HasTheObjectsTheHostAddresses) {
    Host::Stage stage(Host::StageOptions{});
    for (const char* name : {"NativeMessageEventProvider", "Avatar", "MainCamera", "PerformanceManager", "Canvas",
                             "Background", "VarneloClient", "SceneInitializer"})
        EXPECT_NE(stage.GetRuntime().Find(name), nullptr) << name;
    auto* inputs = stage.GetRuntime().Find("NativeMessageEventProvider");
    ASSERT_NE(inputs, nullptr);
    EXPECT_NE(inputs->GetComponent<Inputs::AvatarNativeMessageEventProvider>(), nullptr);
    EXPECT_EQ(stage.GetRuntime().Find("Background")->GetTransform().Parent(),
              &stage.GetRuntime().Find("Canvas")->GetTransform());
}

TEST(StageApi, RefusesBadArgumentsWithoutThrowing) {
    Engine::LogCapture log;
    // One config is reused and corrected step by step, so a refusal can be traced to the fault
    // just introduced.
    stage_config config;
    stage_config_init(&config);
    EXPECT_EQ(stage_create(&config), nullptr) << "no assets folder";
    EXPECT_TRUE(log.Contains("no assets folder"));
    config.assets_dir = STAGE_SOURCE_DIR "/Assets";
    config.scene_file = "no/such/scene.json";
    EXPECT_EQ(stage_create(&config), nullptr);
    EXPECT_TRUE(log.Contains("no/such/scene.json"));
    // Back to the default scene, which leaves the display as the only fault: a width of 720 with
    // no height.
    config.scene_file = nullptr;
    config.display_width = 720;
    EXPECT_EQ(stage_create(&config), nullptr) << "a display of one side";
    EXPECT_EQ(stage_create(nullptr), nullptr);

    StageHandle s(MakeStage());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stage_send_message(nullptr, "a", "b", "c"), -1);
    EXPECT_EQ(stage_send_message(s.get(), nullptr, "b", "c"), -1);
    EXPECT_EQ(stage_send_message(s.get(), "a", nullptr, "c"), -1);
    EXPECT_EQ(stage_run_frame(s.get(), -1.0f), -1);
    EXPECT_EQ(stage_run_frame(nullptr, 0.1f), -1);
    // Passes if it returns at all: destroying a null stage must do nothing.
    stage_destroy(nullptr);
}

TEST(StageApi, AMessageRunsAtTheStartOfTheNextFrame) {
    StageHandle s(MakeStage());
    ASSERT_NE(s, nullptr);
    auto& runtime = Host::StageOf(s.get())->GetRuntime();
    std::vector<std::int64_t> deliveredInFrame;
    // Zeros are ignored, so only the 0.5 sent below counts as a delivery.
    Provider(s.get()).OnReceiveBlendShapeANormalized().Subscribe([&](float v) {
        if (v != 0) deliveredInFrame.push_back(runtime.GetTime().FrameCount());
    });
    ASSERT_EQ(stage_run_frame(s.get(), 1.0f / 30), 0);
    ASSERT_EQ(stage_send_message(s.get(), "NativeMessageEventProvider", "ReceiveBlendShapeANormalized", "0.5"), 0);
    EXPECT_TRUE(deliveredInFrame.empty()) << "sending only queues";
    ASSERT_EQ(stage_run_frame(s.get(), 1.0f / 30), 0);
    // One frame ran before the message was sent, so the delivery falls in frame 2.
    EXPECT_EQ(deliveredInFrame, (std::vector<std::int64_t>{2}));
    // A NULL text is an empty text: no number, nothing delivered, nothing broken.
    ASSERT_EQ(stage_send_message(s.get(), "NativeMessageEventProvider", "ReceiveBlendShapeANormalized", nullptr), 0);
    ASSERT_EQ(stage_run_frame(s.get(), 1.0f / 30), 0);
    EXPECT_EQ(deliveredInFrame.size(), 1u);
}

TEST(StageApi, MessagesFromAnotherThreadArriveInOrderBetweenFrames) {
    StageHandle s(MakeStage());
    ASSERT_NE(s, nullptr);
    auto& runtime = Host::StageOf(s.get())->GetRuntime();
    struct Seen {
        float value;
        bool inMessagePhase;
    };
    std::vector<Seen> seen;
    bool updating = false;
    // The flag is true from BeforeRoutines to Present, so a value that arrives while it is false
    // was delivered outside the updating part of the frame.
    runtime.AddSystem(Engine::FramePhase::BeforeRoutines, [&] { updating = true; });
    runtime.AddSystem(Engine::FramePhase::Present, [&] { updating = false; });
    Provider(s.get()).OnReceiveBlendShapeONormalized().Subscribe([&](float v) {
        if (v != 0) seen.push_back({v, !updating});
    });

    constexpr int count = 2000;
    // Atomic because the sender writes it while the frame loop reads it.
    std::atomic<bool> done{false};
    std::thread sender([&] {
        // Starts at 1 because the subscriber drops zeros; a message 0 would leave the count one
        // short.
        for (int i = 1; i <= count; ++i)
            stage_send_message(s.get(), "NativeMessageEventProvider", "ReceiveBlendShapeONormalized",
                               std::to_string(i).c_str());
        done = true;
    });
    // Bounded: the sender needs no frames to finish, so this ends soon after it does.
    for (int frame = 0; frame < 1'000'000 && !(done && seen.size() == count); ++frame)
        stage_run_frame(s.get(), 1.0f / 30);
    // The sender uses the stage handle, so it must end before the handle goes out of scope; a
    // std::thread destroyed without a join would also terminate the program.
    sender.join();
    // Delivers what may have been queued after the loop's last frame.
    stage_run_frame(s.get(), 1.0f / 30);

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Index 0 holds 1 and index 1999 holds 2000, so a lost, doubled or swapped message shows
        // up. Whole numbers this small are exact in a float, which makes the plain comparison
        // valid.
        EXPECT_EQ(seen[i].value, static_cast<float>(i + 1));
        EXPECT_TRUE(seen[i].inMessagePhase);
    }
}
