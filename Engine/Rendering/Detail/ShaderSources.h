#pragma once

#include <string_view>

namespace Engine::Detail {

// GLSL ES 3.00 bodies without the #version line; the library prepends it and the variant's
// defines (UNLIT, PBR and one per ProgramFeature). A scene fragment shader is the common part
// followed by its kind's body.
std::string_view SceneVertexSource();
std::string_view SceneFragmentCommonSource();
std::string_view ToonFragmentSource(); // toon (VRM MToon) and unlit
std::string_view PbrFragmentSource();  // glTF metallic-roughness
std::string_view UiVertexSource();
std::string_view UiFragmentSource();
std::string_view GuiVertexSource();
std::string_view GuiFragmentSource();

} // namespace Engine::Detail
