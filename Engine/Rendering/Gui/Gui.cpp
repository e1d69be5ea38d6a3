/*
 * Implements the label and texture calls by adding to the current ImGui window. They look up a
 * thread-local GuiFrame, which the GUI pass sets while it dispatches events, and return early if
 * there is none or it is not repainting.
 */
#include "Engine/Rendering/Gui/Gui.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Gui/Detail/GuiFrame.h"
#include "Engine/Rendering/Texture.h"

#include <imgui/imgui.h>

namespace Engine {

namespace Detail {
namespace {
thread_local GuiFrame* activeFrame = nullptr;
}
GuiFrame* GuiFrame::Active() { return activeFrame; }
void GuiFrame::SetActive(GuiFrame* frame) { activeFrame = frame; }
} // namespace Detail

namespace Gui {

GuiStyle& LabelStyle() {
    if (Runtime* runtime = Runtime::Current()) return runtime->Service<Detail::GuiSkin>().label;
    // Outside any runtime there is nothing to share the style with.
    thread_local GuiStyle detached;
    return detached;
}

void DrawTexture(const Rect& rect, const Texture& texture) {
    Detail::GuiFrame* frame = Detail::GuiFrame::Active();
    if (!frame || !frame->repaint || texture.GlName() == 0) return;
    // A rendered picture is bottom-up: its top row is at v = 1.
    ImVec2 uv0 = texture.BottomUp() ? ImVec2(0, 1) : ImVec2(0, 0);
    ImVec2 uv1 = texture.BottomUp() ? ImVec2(1, 0) : ImVec2(1, 1);
    // The texture travels through ImGui as a plain pointer, so constness is cast away; the
    // renderer reads it back as a const Texture.
    ImGui::GetWindowDrawList()->AddImage(const_cast<Texture*>(&texture), ImVec2(rect.x, rect.y),
                                         ImVec2(rect.x + rect.width, rect.y + rect.height), uv0, uv1);
}

void Label(std::string_view text) {
    Detail::GuiFrame* frame = Detail::GuiFrame::Active();
    if (!frame || !frame->repaint) return;
    const GuiStyle& style = LabelStyle();
    float size = style.fontSize > 0 ? static_cast<float>(style.fontSize) : 13.0f;
    // Glyphs are baked at one size and scaled: with 64 baked, the default 13 gives about 0.203.
    ImGui::SetWindowFontScale(size / frame->bakedFontSize);
    const Vector4& c = style.textColor;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
    // The explicit end means text needs no terminating null.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

} // namespace Gui
} // namespace Engine
