#pragma once

#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequestSystem.h"

#include <functional>

namespace NetTests {

// Runs frames until `done` holds, at most `maxFrames` (the hard upper bound of a test); between
// frames it waits for network activity for up to 10 ms. Returns whether `done` held.
inline bool RunUntil(Engine::Runtime& runtime, const std::function<bool()>& done, int maxFrames = 1500) {
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        runtime.RunFrame(1.0f / 60.0f);
        pump.WaitForActivity(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace NetTests
