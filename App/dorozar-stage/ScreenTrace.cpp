/*
 * Reports the screen's state as one JSON line per frame. Attach has to run before FrameLine, which
 * dereferences the runtime pointer stored there; the pointer is borrowed, so the stage's runtime
 * must outlive its use.
 */
#include "ScreenTrace.h"

#include "Engine/Screen/Screen.h"
#include "Host/Stage.h"

#include <nlohmann/json.hpp>

void ScreenTrace::Attach(Host::Stage& stage) { runtime_ = &stage.GetRuntime(); }

std::string ScreenTrace::FrameLine(std::int64_t frame) {
    const Engine::Screen& screen = Engine::Screen::Of(*runtime_);
    const Engine::Resolution display = screen.CurrentResolution();
    // ordered_json writes keys in insertion order, where plain json would sort them.
    nlohmann::ordered_json value;
    value["width"] = screen.Width();
    value["height"] = screen.Height();
    value["fullScreen"] = screen.FullScreen();
    value["orientation"] = std::string(Engine::ToString(screen.Orientation()));
    value["display"] = nlohmann::ordered_json::array({display.width, display.height});
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["screen"] = std::move(value);
    return line.dump();
}
