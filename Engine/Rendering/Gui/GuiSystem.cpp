/*
 * Sets up Dear ImGui for a runtime and draws its GUI in the Gui phase. Install creates a GuiState
 * with its own ImGui context, bakes the font into a texture and registers RunGuiPass as a system.
 * The pass prepares the screen framebuffer, opens one window over the whole screen, dispatches a
 * Layout and then a Repaint event while the GuiFrame is active, and hands the resulting draw data
 * to ImGuiRenderer.
 */
#include "Engine/Rendering/Gui/GuiSystem.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/RenderLists.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Gui/Detail/GuiFrame.h"
#include "Engine/Rendering/Gui/Detail/ImGuiRenderer.h"
#include "Engine/Rendering/ScreenTarget.h"
#include "Engine/Rendering/Texture2D.h"
#include "Engine/Screen/Screen.h"

#include <imgui/imgui.h>

#include <algorithm>
#include <memory>

namespace Engine {

namespace {

// Glyphs are baked large once and scaled down, so big labels stay sharp.
constexpr float BakedFontSize = 64.0f;

// Each runtime's GUI has a context of its own; calls switch to it and back.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }

private:
    ImGuiContext* previous_;
};

struct GuiState {
    std::weak_ptr<Detail::DeviceCore> core;
    ImGuiContext* context = nullptr;
    std::unique_ptr<Texture2D> fontTexture;
    std::unique_ptr<Detail::ImGuiRenderer> renderer;
    Detail::GuiFrame frame;

    // The resets free the texture and renderer before the ImGui context, whose font atlas refers
    // to the texture.
    ~GuiState() {
        fontTexture.reset();
        renderer.reset();
        if (context) ImGui::DestroyContext(context);
    }
};

void RunGuiPass(Runtime& runtime, GuiState& gui) {
    auto core = gui.core.lock();
    // An expired core or a null device means that the graphics device is gone, so the pass does
    // nothing.
    if (!core || !core->device) return;
    // The GUI draws on the screen picture, which only a window shows.
    if (!Screen::Of(runtime).HasWindow()) return;
    // Re-checks the real current context: code outside the engine may have switched it.
    core->device->MakeCurrent();
    core->state.EnsureBaseline();
    ScreenTarget& screen = ScreenTarget::Of(runtime);
    GLuint framebuffer = screen.Prepare(*core);
    if (!Detail::RenderLists::Of(runtime).renderInstalled) {
        // Nobody cleared the screen this frame.
        core->state.BindFramebuffer(framebuffer);
        core->state.Viewport(0, 0, screen.Width(), screen.Height());
        core->state.SetScissorTest(false);
        GL_CALL(glClearColor(0, 0, 0, 1));
        GL_CALL(glClear(GL_COLOR_BUFFER_BIT));
    }

    ContextScope scope(gui.context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
    // ImGui insists on a positive time step after its first frame, so a delta of 0 is raised to
    // 0.1 ms.
    io.DeltaTime = std::max(runtime.GetTime().UnscaledDeltaTime(), 1e-4f);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // No padding or border: the window clips its drawing to its inner rectangle, and a texture
    // drawn over the whole screen must reach every edge.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##screen", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(2);
    // Set only around the dispatch: afterwards Active() returns null and the Gui calls do nothing.
    Detail::GuiFrame::SetActive(&gui.frame);
    gui.frame.repaint = false;
    // Handlers run twice within one ImGui frame. With repaint false here, Label and DrawTexture
    // add nothing, so their output appears once.
    runtime.DispatchGui({GuiEventType::Layout});
    gui.frame.repaint = true;
    runtime.DispatchGui({GuiEventType::Repaint});
    gui.frame.repaint = false;
    Detail::GuiFrame::SetActive(nullptr);
    ImGui::End();
    ImGui::Render();
    gui.renderer->Render(*ImGui::GetDrawData(), framebuffer, screen.Width(), screen.Height());
}

} // namespace

void GuiSystem::Install(Runtime& runtime, GraphicsDevice& device) {
    auto& lists = Detail::RenderLists::Of(runtime);
    if (lists.guiInstalled) {
        Log::Warning("GUI system: already installed on this runtime");
        return;
    }
    lists.guiInstalled = true;
    // The font texture and the renderer's buffers are made in the current context, so the device's
    // has to be current first.
    device.MakeCurrent();
    auto gui = std::make_shared<GuiState>();
    gui->core = device.Core().weak_from_this();
    gui->context = ImGui::CreateContext();
    {
        ContextScope scope(gui->context);
        ImGuiIO& io = ImGui::GetIO();
        // Null file names keep ImGui from writing its settings and log to disk.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.BackendRendererName = "engine-gles3";
        ImGui::StyleColorsDark();
        ImFontConfig font;
        font.SizePixels = BakedFontSize;
        io.Fonts->AddFontDefault(&font);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // The atlas owns the pixels, four bytes each, so 512 by 256 takes 524288. The texture has
        // to be built before ClearTexData frees them.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        TextureOptions options;
        // Text at 13 pixels shrinks the 64-pixel glyphs almost fivefold; mipmaps keep them smooth
        // at that scale.
        options.mipmaps = true;
        options.filter = FilterMode::Trilinear;
        options.wrap = TextureWrapMode::Clamp;
        gui->fontTexture =
            std::make_unique<Texture2D>(width, height,
                                        std::span<const std::uint8_t>(pixels, static_cast<std::size_t>(width) *
                                                                                  static_cast<std::size_t>(height) * 4),
                                        options);
        // Cast to Texture* before the type is lost, because the renderer casts the id back to
        // exactly that type.
        io.Fonts->SetTexID(static_cast<Texture*>(gui->fontTexture.get()));
        io.Fonts->ClearTexData();
    }
    gui->frame.bakedFontSize = BakedFontSize;
    gui->renderer = std::make_unique<Detail::ImGuiRenderer>(device.Core());
    Runtime* rt = &runtime;
    // The captured shared pointer keeps the GUI state alive as long as the callback exists, while
    // the state holds the device's core only weakly.
    runtime.AddSystem(FramePhase::Gui, [rt, gui] { RunGuiPass(*rt, *gui); });
}

} // namespace Engine
