/*
 * Drives the runtime in fixed steps until the caller's condition holds, sleeping or waiting on the
 * network between frames.
 */
#include "FrameLoop.h"

#include "Engine/Net/WebRequestSystem.h"

#include <chrono>
#include <thread>

void RunFrames(Engine::Runtime& runtime, const std::function<bool()>& done, const std::function<void()>& everyFrame) {
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    constexpr auto step = std::chrono::milliseconds(16);
    while (!done()) {
        runtime.RunFrame(1.0f / 60.0f);
        if (everyFrame) everyFrame();
        // Asked again right after the frame, so finished work does not sit through another wait.
        if (done()) break;
        // Network activity can end this wait early; with no active request it is a plain 16 ms
        // sleep.
        if (pump.ActiveCount() > 0) pump.WaitForActivity(step);
        else std::this_thread::sleep_for(step);
    }
}
