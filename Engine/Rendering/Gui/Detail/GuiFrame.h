#pragma once

#include "Engine/Rendering/Gui/GuiStyle.h"

namespace Engine::Detail {

// The GUI pass in progress on this thread (nullptr outside it); the Gui calls draw through it.
struct GuiFrame {
    bool repaint = false;
    float bakedFontSize = 13.0f;

    static GuiFrame* Active();
    static void SetActive(GuiFrame* frame);
};

// The runtime's default skin.
struct GuiSkin {
    GuiStyle label;
};

} // namespace Engine::Detail
