/*
 * Creates one object, runs a single frame and expects the frame count to be 1.
 */
#include "Engine/Core/Component.h"
#include "Engine/Core/Runtime.h"

#include <gtest/gtest.h>

TEST(Smoke, RuntimeRunsAFrame) {
    Engine::Runtime runtime;
    runtime.CreateObject("A");
    runtime.RunFrame(1.0f / 30);
    EXPECT_EQ(runtime.GetTime().FrameCount(), 1);
}
