/*
 * Counts Update calls and turns them into a rate once half a second has passed; OnGUI draws the
 * latest result in between.
 */
#include "Scripts/Debug/FrameRateChecker.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Gui/Gui.h"

#include <sstream>

void FrameRateChecker::Start() {
    frameCount = 0;
    prevTime = 0;
}

void FrameRateChecker::Update() {
    ++frameCount;
    auto& time = GetRuntime().GetTime();
    float now = static_cast<float>(time.RealtimeSinceStartup());
    if (now - prevTime >= 0.5f) {
        // Divides by the real span, not by 0.5: 31 frames in 0.52 s give about 59.6.
        fps = static_cast<float>(frameCount) / (now - prevTime);
        frameCount = 0;
        prevTime = static_cast<float>(time.RealtimeSinceStartup());
    }
}

void FrameRateChecker::OnGUI(const Engine::GuiEvent&) {
    Engine::Gui::LabelStyle().fontSize = 60;
    std::ostringstream text;
    text << fps;
    Engine::Gui::Label(text.str());
}
