#pragma once

#include "Engine/Core/Runtime.h"

#include <functional>

// Runs the tool's runtime frame by frame (fixed step of 1/60 s) until `done` holds. Between frames
// it waits for network activity, so transfers run at full speed and an idle wait stays light.
void RunFrames(Engine::Runtime& runtime, const std::function<bool()>& done,
               const std::function<void()>& everyFrame = nullptr);
