/*
 * Runs timers on a Runtime with frames of fixed length and checks in which frame and in what order
 * they fire. The first test arms a timer from a Probe's update hook, in the middle of a frame; the
 * second arms several before the first frame and covers cancelling, equal due times and a callback
 * that throws.
 */
#include "Probe.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/Timers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Engine;
using EngineTests::Journal;
using EngineTests::Probe;
using EngineTests::RunFrames;
using ::testing::ElementsAre;

TEST(Timers, FireOnTheFrameClockAtTheDueFrame) {
    struct Case {
        float fps;
        double seconds;
    };
    for (Case c : {Case{30, 1.0}, Case{25, 1.0}, Case{60, 1.0}, Case{24, 0.5}, Case{50, 2.0}, Case{10, 0.3},
                   Case{24, 0.3}, Case{30, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.seconds << " s");
        Journal journal;
        Runtime runtime;
        Probe& p = runtime.CreateObject("P").AddComponent<Probe>(journal, "P");
        const std::int64_t armedAt = 3;
        std::int64_t firedAt = -1;
        p.onUpdate = [&](Probe&) {
            if (runtime.GetTime().FrameCount() == armedAt)
                runtime.GetTimers().After(c.seconds, [&] { firedAt = runtime.GetTime().FrameCount(); });
        };
        // The first frame whose clock reaches the due time (a zero delay: the next timer pass, this frame).
        const auto expected = armedAt + static_cast<std::int64_t>(std::ceil(c.seconds * c.fps - 1e-6));
        // The spare frames let a timer that is up to three frames late still record its frame. At
        // 24 fps, 0.3 s is 7.2 frames, rounded up to 8, so a timer armed in frame 3 is due in
        // frame 11.
        RunFrames(runtime, static_cast<int>(expected) + 3, 1.0f / c.fps);
        EXPECT_EQ(firedAt, expected);
    }
}

TEST(Timers, CancelAndOrder) {
    LogCapture log;
    Runtime runtime;
    Timers& timers = runtime.GetTimers();
    Journal fired;
    // Armed first but due last, so due time must win over arming order.
    TimerHandle late = timers.After(0.2, [&] { fired.push_back("late"); });
    TimerHandle first = timers.After(0.1, [&] { fired.push_back("first"); });
    timers.After(0.1, [&] { fired.push_back("second"); });
    timers.After(0.1, [] { throw std::runtime_error("timer broke"); });
    TimerHandle cancelled = timers.After(0.05, [&] { fired.push_back("cancelled"); });
    EXPECT_TRUE(cancelled.Pending());
    cancelled.Cancel();
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Pending());
    EXPECT_TRUE(first.Pending());

    // Passes 0.1 but not 0.2. The two timers with equal due times fire in arming order.
    runtime.RunFrame(0.15f);
    EXPECT_THAT(fired, ElementsAre("first", "second"));
    EXPECT_FALSE(first.Pending());
    first.Cancel(); // after firing: harmless
    EXPECT_TRUE(log.Contains("timer broke"));

    runtime.RunFrame(0.1f);
    EXPECT_THAT(fired, ElementsAre("first", "second", "late"));
    RunFrames(runtime, 5);
    EXPECT_EQ(fired.size(), 3u);
    TimerHandle none;
    none.Cancel();
    EXPECT_FALSE(none.Pending());
}
