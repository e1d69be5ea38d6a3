#include "Engine/Platform/WorkerPool.h"
#include "Tests/Support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// Every index runs once, on several threads when they are free; with every worker busy or held
// the caller runs them all itself rather than waiting for a worker.
TEST(WorkerPool, ForEachRunsEveryIndexOnceWithoutWaitingForABusyPool) {
    constexpr int count = 64;
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy pool" : "free pool");
        Engine::WorkerPool pool(busy ? 1 : 4);
        std::atomic<bool> release{false};
        if (busy) {
            pool.HoldJobs(true);
            pool.Submit([&] {
                while (!release) std::this_thread::yield();
            });
        }
        std::vector<std::atomic<int>> runs(count);
        pool.ForEach(count, [&](int i) { ++runs[std::size_t(i)]; });
        for (int i = 0; i < count; ++i) EXPECT_EQ(runs[std::size_t(i)], 1) << "index " << i;
        release = true;
        pool.HoldJobs(false);
        pool.WaitIdle();
    }
}

} // namespace
