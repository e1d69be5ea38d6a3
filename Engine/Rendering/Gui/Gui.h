#pragma once

#include "Engine/Rendering/Gui/GuiStyle.h"
#include "Engine/Rendering/Rect.h"

#include <string_view>

namespace Engine {

class Texture;

// Immediate-mode GUI calls for OnGUI. They draw only during the Repaint event (Layout passes
// through without effect) and only inside the GUI pass; elsewhere they do nothing.
namespace Gui {

// The default skin's label style: one per runtime, shared by every label drawn with it.
GuiStyle& LabelStyle();

// Draws the texture stretched over rect (GUI pixels, origin top left), alpha blended.
void DrawTexture(const Rect& rect, const Texture& texture);

// A text label placed by automatic layout: the first at the top left, each next one below.
void Label(std::string_view text);

} // namespace Gui
} // namespace Engine
