#pragma once

#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Tests/Support/Wait.h"

#include <functional>

namespace NetTests {

// Runs frames until `done` holds; between frames it waits for network activity for up to 10 ms.
// False when the time limit for a wait passed first.
inline bool RunUntil(Engine::Runtime& runtime, const std::function<bool()>& done) {
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    return StageTest::WaitUntil(done, [&] {
        runtime.RunFrame(1.0f / 60.0f);
        pump.WaitForActivity(std::chrono::milliseconds(10));
    });
}

} // namespace NetTests
