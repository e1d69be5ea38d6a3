/*
 * Checks log capture, the frame clock and the random source through their public calls. The time
 * tests feed a Runtime frame lengths chosen by hand, so the expected clock values can be worked
 * out on paper. The random tests draw sequences from equal and different seeds and compare them,
 * then check the bounds of both range calls.
 */
#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/Time.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Engine;

TEST(Log, CaptureSeesEveryLevelWhileItLives) {
    std::vector<LogEntry> outer;
    {
        LogCapture capture;
        Log::Info("i");
        Log::Warning("w");
        Log::Error("e");
        Log::Exception("x");
        {
            // A nested capture starts empty and does not take its messages away from the outer
            // one: i, w, e, x and both make five entries there, two of them warnings.
            LogCapture inner;
            Log::Warning("both");
            EXPECT_EQ(inner.Entries().size(), 1u);
        }
        // Copied out, since the capture is cleared and then destroyed before the entries are
        // checked.
        outer = capture.Entries();
        EXPECT_EQ(capture.Count(LogLevel::Warning), 2u);
        capture.Clear();
        EXPECT_TRUE(capture.Entries().empty());
    }
    ASSERT_EQ(outer.size(), 5u);
    EXPECT_EQ(outer[0].level, LogLevel::Information);
    EXPECT_EQ(outer[1].level, LogLevel::Warning);
    EXPECT_EQ(outer[2].level, LogLevel::Error);
    EXPECT_EQ(outer[3].level, LogLevel::Exception);
    EXPECT_EQ(outer[4].text, "both");
    EXPECT_EQ(ToString(LogLevel::Warning), "warning");
}

TEST(Time, FixedStepsScaleAndFrameCount) {
    Runtime runtime;
    Time& time = runtime.GetTime();
    EXPECT_EQ(time.FrameCount(), 0);
    for (int i = 0; i < 30; ++i) runtime.RunFrame(1.0f / 30);
    EXPECT_EQ(time.FrameCount(), 30);
    EXPECT_NEAR(time.TimeSinceStart(), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 1.0f / 30);

    // Thirty frames of 1/30 put the clock at 1.0; 0.2 at half scale adds 0.1, hence 1.1.
    time.SetTimeScale(0.5f);
    runtime.RunFrame(0.2f);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.2f);
    EXPECT_NEAR(time.TimeSinceStart(), 1.1, 1e-6);
    EXPECT_EQ(time.FrameCount(), 31);
}

TEST(Time, RealClockIsInjectableAndIndependentOfFrames) {
    Runtime runtime;
    double now = 5.0;
    runtime.GetTime().SetRealClock([&] { return now; });
    runtime.RunFrame(1.0f);
    EXPECT_EQ(runtime.GetTime().RealtimeSinceStartup(), 5.0);
    // No frame runs between the two readings, so the change can only come from the injected clock.
    now = 7.25;
    EXPECT_EQ(runtime.GetTime().RealtimeSinceStartup(), 7.25);

    Time fresh;
    double a = fresh.RealtimeSinceStartup();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(fresh.RealtimeSinceStartup(), a);
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    auto draw = [](Random& r) {
        std::vector<float> v;
        for (int i = 0; i < 50; ++i) v.push_back(r.Range(-1.0f, 1.0f) + static_cast<float>(r.RangeInt(0, 3)));
        return v;
    };
    Random a(42), b(42), c(43);
    auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.Seed(42);
    EXPECT_EQ(first, draw(a));

    Random r(7);
    for (int i = 0; i < 1000; ++i) {
        int k = r.RangeInt(2, 5);
        // The integer range leaves out its upper end, so k is 2, 3 or 4.
        EXPECT_TRUE(k >= 2 && k < 5);
        float f = r.Range(0.25f, 0.5f);
        EXPECT_TRUE(f >= 0.25f && f <= 0.5f);
    }
    Runtime seeded(Runtime::Options{.seed = 42});
    Random again(42);
    EXPECT_EQ(seeded.GetRandom().Range(0, 1), again.Range(0, 1));
}
