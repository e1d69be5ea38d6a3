#pragma once

#include "Engine/Core/Component.h"

#include <cstdint>

// Measures the frame rate over at least half a second of real time and shows it on screen.
class FrameRateChecker : public Engine::Component {
public:
    using Component::Component;
    void Start() override;
    void Update() override;
    void OnGUI(const Engine::GuiEvent& event) override;

    float Fps() const { return fps; }

private:
    std::int32_t frameCount = 0;
    float prevTime = 0;
    float fps = 0;
};
