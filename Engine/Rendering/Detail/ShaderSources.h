#pragma once

#include <string_view>

namespace Engine::Detail {

// GLSL ES 3.00 bodies without the #version line; the library prepends it and the variant's
// defines (SKINNED, CUTOUT, OUTLINE, UNLIT, EMISSION, RIM).
std::string_view SceneVertexSource();
std::string_view SceneFragmentSource();
std::string_view UiVertexSource();
std::string_view UiFragmentSource();
std::string_view GuiVertexSource();
std::string_view GuiFragmentSource();

} // namespace Engine::Detail
