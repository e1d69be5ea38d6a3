#include "Engine/Platform/WorkerPool.h"
#include "Tests/Support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Held jobs run inside WaitIdle only, those they submit there included; released, they run
// on their own again.
TEST(WorkerPool, HeldJobsRunOnlyInsideWaitIdle) {
    Engine::WorkerPool pool(2);
    pool.HoldJobs(true);
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i)
        pool.Submit([&] {
            ++ran;
            pool.Submit([&] { ++ran; });
        });
    // Time for a worker that ignored the hold to show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ran, 0);
    pool.WaitIdle();
    EXPECT_EQ(ran, 8);

    pool.Submit([&] { ++ran; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ran, 8) << "still held after WaitIdle";
    pool.HoldJobs(false);
    EXPECT_TRUE(StageTest::WaitUntil([&] { return ran == 9; },
                                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
        << "released, without WaitIdle";
}

} // namespace
