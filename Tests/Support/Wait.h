#pragma once

// Waiting for something asynchronous in a test. A machine shared by many builds can be many
// times slower than an idle one, and frames or polls there come at any pace: a wait is bounded
// by wall-clock time only, generously, never by a count of frames or polls.

#include "Tests/Support/Emulation.h"

#include <chrono>

namespace StageTest {

// Far beyond what an idle machine needs, and well inside ctest's limit for a test.
inline constexpr std::chrono::seconds WaitLimit{120};

// Calls `step` until `done()` holds; false when the limit passed first.
template <class Done, class Step>
bool WaitUntil(Done&& done, Step&& step, std::chrono::steady_clock::duration limit = WaitLimit) {
    const auto end = std::chrono::steady_clock::now() + Scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        step();
    }
    return true;
}

} // namespace StageTest
