#include "RecordingProxy.h"

#include "Vrm/Blinker.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Runtime.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace BlinkerTests;
using Vrm::BlendShapePreset;

namespace {

using Pattern = std::vector<std::optional<float>>; // Blink written in each frame of one blink

struct Stage {
    explicit Stage(std::uint32_t seed, float fps) : runtime(Options(seed)), step(1.0f / fps) {
        face = &runtime.CreateObject("Avatar");
        proxy = &face->AddComponent<RecordingProxy>(writes);
        times.push_back(0.0);
    }
    static Engine::Runtime::Options Options(std::uint32_t seed) {
        Engine::Runtime::Options o;
        o.seed = seed;
        return o;
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            runtime.RunFrame(step);
            times.push_back(runtime.GetTime().TimeSinceStart());
        }
    }
    void RunUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit && !done(); ++i) Run(1);
    }
    double Now() const { return times.back(); }
    std::int64_t Frame() const { return static_cast<std::int64_t>(times.size()) - 1; }
    // The first frame whose clock has reached t (the frames must have run).
    std::int64_t FirstFrameReaching(double t) const {
        for (std::size_t n = 1; n < times.size(); ++n)
            if (times[n] >= t) return static_cast<std::int64_t>(n);
        ADD_FAILURE() << "no frame reached " << t;
        return -1;
    }

    Vrm::Blinker& AddBlinker() {
        auto& blinker = face->AddComponent<Vrm::Blinker>();
        blinker.Bind(Engine::Ref<Engine::Component>(proxy));
        return blinker;
    }

    std::vector<ProxyWrite> writes; // before the runtime: the proxy writes here until it goes
    Engine::Runtime runtime;
    float step;
    Engine::SceneObject* face = nullptr;
    RecordingProxy* proxy = nullptr;
    std::vector<double> times; // clock after each frame, by frame number
};

// The writes one blink makes when it starts at frame `first`.
void Expect(std::vector<ProxyWrite>& out, std::int64_t first, const Pattern& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i]) out.push_back({first + static_cast<std::int64_t>(i), BlendShapePreset::Blink, *pattern[i]});
}

void ExpectWrites(const std::vector<ProxyWrite>& actual, const std::vector<ProxyWrite>& expected) {
    ASSERT_GE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].frame, expected[i].frame) << "write " << i;
        EXPECT_EQ(actual[i].preset, BlendShapePreset::Blink) << "write " << i;
        EXPECT_NEAR(actual[i].value, expected[i].value, 1e-5f) << "write " << i;
    }
}

} // namespace

struct CycleCase {
    float fps;
    Pattern blink;
    friend void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.fps << " fps"; }
};

class BlinkerCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(BlinkerCycle, WaitsThenClosesStaysAndOpensFrameByFrame) {
    const CycleCase c = GetParam();
    constexpr std::uint32_t seed = 7;
    Stage stage(seed, c.fps);
    Engine::Random reference(seed);
    stage.Run(3);

    double drawnAt = stage.Now();
    stage.AddBlinker();
    stage.Run(static_cast<int>(12 * c.fps)); // two waits of at most 5 s each, and the blinks

    std::vector<ProxyWrite> expected;
    for (int cycle = 0; cycle < 2; ++cycle) {
        std::int64_t first = stage.FirstFrameReaching(drawnAt + reference.Range(0.0f, 5.0f));
        Expect(expected, first, c.blink);
        // The next wait is drawn in the frame that opened the eyes.
        drawnAt = stage.times[static_cast<std::size_t>(first) + c.blink.size() - 1];
    }
    ExpectWrites(stage.writes, expected);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BlinkerCycle,
                         ::testing::Values(CycleCase{30, {1.0f / 3, 2.0f / 3, 1.0f, std::nullopt, 0.0f}},
                                           CycleCase{60,
                                                     {1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6, 1.0f,
                                                      std::nullopt, std::nullopt, std::nullopt, 4.0f / 9, 0.0f}},
                                           CycleCase{20, {0.5f, 1.0f, std::nullopt, 0.0f}}),
                         [](const auto& testInfo) {
                             return std::to_string(static_cast<int>(testInfo.param.fps)) + "fps";
                         });

TEST(Blinker, DisablingStopsAtOnceAndEnablingStartsAFreshWait) {
    constexpr std::uint32_t seed = 11;
    Stage stage(seed, 30);
    Engine::Random reference(seed);
    Vrm::Blinker& blinker = stage.AddBlinker();
    reference.Range(0.0f, 5.0f); // the first wait
    auto& writes = stage.writes;

    // Stop half-closed: Blink keeps the value, and nothing is written for a long while.
    stage.RunUntil([&] { return !writes.empty(); });
    ASSERT_EQ(writes.size(), 1u);
    blinker.SetEnabled(false);
    stage.Run(30 * 12);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_NEAR(stage.proxy->GetValue(BlendShapePreset::Blink), 1.0f / 3, 1e-6f);

    // Enabling draws a new wait from now and blinks from open.
    double enabledAt = stage.Now();
    blinker.SetEnabled(true);
    stage.Run(30 * 6);
    std::vector<ProxyWrite> expected{writes.front()};
    Expect(expected, stage.FirstFrameReaching(enabledAt + reference.Range(0.0f, 5.0f)),
           {1.0f / 3, 2.0f / 3, 1.0f, std::nullopt, 0.0f});
    ExpectWrites(writes, expected);

    // Stop while shut: the eyes stay shut.
    stage.RunUntil([&] { return stage.proxy->GetValue(BlendShapePreset::Blink) == 1.0f; });
    blinker.SetEnabled(false);
    std::size_t count = writes.size();
    stage.Run(30 * 12);
    EXPECT_EQ(writes.size(), count);
    EXPECT_EQ(stage.proxy->GetValue(BlendShapePreset::Blink), 1.0f);
}

TEST(Blinker, WritesNothingWithoutALiveProxy) {
    Stage stage(3, 30);
    // Unbound: the cycle runs, nothing is written.
    auto& unbound = stage.face->AddComponent<Vrm::Blinker>();
    EXPECT_EQ(unbound.Proxy(), nullptr);

    // Bound to a proxy whose avatar goes away while the eyes are closing.
    auto& avatar = stage.runtime.CreateObject("Avatar2");
    std::vector<ProxyWrite> doomedWrites;
    auto& doomed = avatar.AddComponent<RecordingProxy>(doomedWrites);
    auto& bound = stage.face->AddComponent<Vrm::Blinker>();
    bound.Bind(&doomed);
    EXPECT_EQ(bound.Proxy(), &doomed);
    stage.RunUntil([&] { return !doomedWrites.empty(); });
    ASSERT_EQ(doomedWrites.size(), 1u) << "half-closed: the next frame would write again";
    stage.runtime.Destroy(avatar); // freed at the end of the next frame, absent at once
    EXPECT_EQ(bound.Proxy(), nullptr);

    // A proxy that is not a component cannot be watched for destruction, so it is refused.
    struct Loose : Vrm::IBlendShapeProxy {
        void ImmediatelySetValue(BlendShapePreset, float) override { ++writes; }
        float GetValue(BlendShapePreset) const override { return 0.0f; }
        int writes = 0;
    } loose;
    Engine::LogCapture log;
    auto& refused = stage.face->AddComponent<Vrm::Blinker>();
    refused.Bind(&loose);
    EXPECT_EQ(refused.Proxy(), nullptr);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);

    stage.Run(30 * 12);
    EXPECT_TRUE(stage.writes.empty()) << "the unbound blinker wrote";
    EXPECT_EQ(loose.writes, 0);
    EXPECT_EQ(doomedWrites.size(), 1u);
}
