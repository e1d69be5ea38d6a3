#pragma once

#include "Trace.h"

namespace Engine {
class Runtime;
}

// "screen": the stage's screen and the simulated display it is shown on,
// {"width":W,"height":H,"fullScreen":false,"orientation":"Portrait","display":[W,H]}.
// A screen of another size than the display's means the stage hands no frames over.
class ScreenTrace : public Trace {
public:
    void Attach(Host::Stage& stage) override;
    std::string FrameLine(std::int64_t frame) override;

private:
    Engine::Runtime* runtime_ = nullptr;
};
