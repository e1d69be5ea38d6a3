/*
 * Draws a runtime's frames and warms up renderers ahead of their first draw. Installing creates
 * one shared state, kept both as a service of the runtime and by the system that runs in the
 * render phase; the static methods find it through the service, and a null pointer there means
 * nothing is installed. The warm-up works piece by piece between frames through the same forward
 * renderer, and its small targets live in that state until the next frame drops them. Without a
 * usable state the warm-up falls back to compiling programs on the current device.
 */
#include "Engine/Rendering/RenderSystem.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/ForwardRenderer.h"
#include "Engine/Rendering/Detail/MsaaBuffer.h"
#include "Engine/Rendering/Detail/RenderLists.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"
#include "Engine/Rendering/Detail/UploadQueue.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/QualitySettings.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Rendering/ScreenTarget.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Engine/Rendering/UiCanvas.h"
#include "Engine/Screen/Screen.h"

#include <algorithm>
#include <memory>

namespace Engine {

namespace {

struct RenderState {
    // Weak, so that this state does not keep the device's core alive; each use locks it and also
    // checks that the core still has its device.
    std::weak_ptr<Detail::DeviceCore> core;
    std::unique_ptr<Detail::ForwardRenderer> renderer;
    // Kept between frames only to reuse its storage; it is refilled before each use, so its
    // pointers are not valid beyond the frame.
    std::vector<Camera*> cameras;
    std::size_t drawCalls = 0;
    bool warnedNoDevice = false;
    bool prepareOnly = false;
    std::unique_ptr<RenderTexture> warmUpTarget;
    std::unique_ptr<Detail::MsaaBuffer> warmUpMsaa;
};

// Read anew for each frame, so a change of quality level takes effect on the next one without
// installing again.
Detail::FrameSettings SettingsFor(Runtime& runtime) {
    QualityLevel level = QualitySettings::Of(runtime).Current();
    Detail::FrameSettings s;
    s.time = static_cast<float>(runtime.GetTime().TimeSinceStart());
    s.msaaSamples = level.msaaSamples;
    s.outlines = level.outlines;
    s.maxFilter = level.maxFilter;
    s.anisotropic = level.anisotropic;
    return s;
}

void RenderFrame(Runtime& runtime, RenderState& rs) {
    auto core = rs.core.lock();
    if (!core || !core->device) {
        // Logged once per state, not on each frame that finds the device gone.
        if (!rs.warnedNoDevice) Log::Error("render system: the graphics device is gone; nothing is drawn");
        rs.warnedNoDevice = true;
        return;
    }
    // Re-checks the real current context: code outside the engine may have switched it.
    core->device->MakeCurrent();
    core->state.EnsureBaseline();
    // Made again by the next frame's warm-up, if any: none of its GL objects outlives its frame.
    rs.warmUpTarget.reset();
    rs.warmUpMsaa.reset();
    auto& lists = Detail::RenderLists::Of(runtime);
    // BeginFrame does the preparation being measured, so this mode returns right after it, before
    // the screen target is touched.
    if (rs.prepareOnly) {
        rs.renderer->BeginFrame(lists, SettingsFor(runtime));
        rs.drawCalls = 0;
        return;
    }

    // Without a window nobody sees the screen picture: only cameras with a target draw.
    const bool window = Screen::Of(runtime).HasWindow();
    ScreenTarget& screen = ScreenTarget::Of(runtime);
    GLuint screenFbo = 0;
    // Cleared before any camera is considered, so the screen does not keep an old picture when no
    // camera draws to it.
    if (window) {
        screenFbo = screen.Prepare(*core);
        rs.renderer->ClearScreen(screenFbo, screen.Width(), screen.Height());
    }

    Detail::FrameSettings settings = SettingsFor(runtime);
    rs.renderer->BeginFrame(lists, settings);

    rs.cameras.clear();
    for (Camera* c : lists.cameras)
        if (c->IsActiveAndEnabled()) rs.cameras.push_back(c);
    // Stable, so cameras of equal depth keep their order in the list: depths 1, 0, 1 draw as
    // second, first, third.
    std::stable_sort(rs.cameras.begin(), rs.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    for (Camera* camera : rs.cameras) {
        if (const auto& target = camera->TargetTexture()) {
            // A camera whose target cannot be made is skipped; it does not fall back to the
            // screen.
            if (!target->Create()) continue;
            rs.renderer->RenderCamera(*camera, target->FramebufferName(), target->Width(), target->Height(), lists);
        } else if (window) {
            rs.renderer->RenderCamera(*camera, screenFbo, screen.Width(), screen.Height(), lists);
        }
    }
    // Runs after all cameras, since an overlay drawn earlier would be covered by them.
    if (window)
        for (UiCanvas* canvas : lists.canvases)
            if (canvas->IsActiveAndEnabled() && !canvas->WorldCamera())
                rs.renderer->DrawOverlay(*canvas, screenFbo, screen.Width(), screen.Height());
    rs.drawCalls = rs.renderer->DrawCalls();
}

void InstallState(Runtime& runtime, GraphicsDevice& device, bool prepareOnly) {
    auto& lists = Detail::RenderLists::Of(runtime);
    // One installation per runtime, whichever of the two modes came first; a second would add
    // another render system and run the frame twice.
    if (lists.renderInstalled) {
        Log::Warning("render system: already installed on this runtime");
        return;
    }
    lists.renderInstalled = true;
    auto state = std::make_shared<RenderState>();
    state->core = device.Core().weak_from_this();
    state->renderer = std::make_unique<Detail::ForwardRenderer>(device.Core());
    state->prepareOnly = prepareOnly;
    runtime.Service<std::shared_ptr<RenderState>>() = state;
    Runtime* rt = &runtime;
    // The lambda shares ownership of the state but holds the runtime by plain pointer, so it must
    // not run after the runtime is gone.
    runtime.AddSystem(FramePhase::Render, [rt, state] { RenderFrame(*rt, *state); });
}

// Calls `use` with each material of the renderer and how its draws use them, as a draw decides.
template <class Use> void ForEachMaterial(const Renderer& renderer, Use use) {
    const Mesh* mesh = renderer.GetMesh().get();
    if (!mesh) return;
    const auto* skin = dynamic_cast<const SkinnedMeshRenderer*>(&renderer);
    // All four conditions must hold; a skinned renderer that lacks bones, weights or bind poses
    // uses the programs of a rigid mesh.
    const bool skinned = skin && !skin->Bones().empty() && mesh->IsSkinned() && !mesh->BindPoses().empty();
    for (const auto& material : renderer.Materials())
        if (material) use(*material, skinned, !mesh->Tangents().empty());
}

// The warm-up without a render system to draw: its one piece compiles the programs, once none
// of them links in the background any more.
WarmUpProgress CompileAsTheOnlyPiece(const Renderer& renderer, std::size_t& cursor) {
    // The cursor is only a flag here: calls return Waiting while it is 0 and a program links, then
    // More once, then Done.
    if (cursor > 0) return WarmUpProgress::Done;
    if (GraphicsDevice* device = GraphicsDevice::Current()) {
        bool linking = false;
        ForEachMaterial(renderer, [&](const Material& material, bool skinned, bool hasTangents) {
            linking = linking || device->Core().shaders->Linking(material, skinned, hasTangents);
        });
        if (linking) return WarmUpProgress::Waiting;
    }
    // Advances even when no device is current and nothing gets compiled, so a caller that loops
    // until Done still ends.
    ++cursor;
    RenderSystem::CompilePrograms(renderer);
    return WarmUpProgress::More;
}

} // namespace

void RenderSystem::Install(Runtime& runtime, GraphicsDevice& device) { InstallState(runtime, device, false); }

void RenderSystem::InstallPreparationOnly(Runtime& runtime, GraphicsDevice& device) {
    InstallState(runtime, device, true);
}

std::size_t RenderSystem::LastFrameDrawCalls(Runtime& runtime) {
    auto& state = runtime.Service<std::shared_ptr<RenderState>>();
    return state ? state->drawCalls : 0;
}

int RenderSystem::CompilePrograms(const Renderer& renderer) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return 0;
    int made = 0;
    ForEachMaterial(renderer, [&](const Material& material, bool skinned, bool hasTangents) {
        made += device->Core().shaders->WarmUp(material, skinned, hasTangents);
    });
    return made;
}

int RenderSystem::CompileProgramsInBackground(Runtime& runtime, const Renderer& renderer) {
    const auto& state = runtime.Service<std::shared_ptr<RenderState>>();
    std::shared_ptr<Detail::DeviceCore> core = state ? state->core.lock() : nullptr;
    // The current device stands in only when no render system is installed. If one is installed
    // and its device is gone, the result is 0, even if another device is current.
    if (!state)
        if (GraphicsDevice* device = GraphicsDevice::Current()) core = device->Core().shared_from_this();
    if (!core || !core->device) return 0;
    Detail::UploadQueue* uploads = core->Uploads();
    if (!uploads) return 0;
    // The program objects are named on this context.
    core->device->MakeCurrent();
    int submitted = 0;
    ForEachMaterial(renderer, [&](const Material& material, bool skinned, bool hasTangents) {
        submitted += core->shaders->LinkInBackground(*uploads, material, skinned, hasTangents);
    });
    return submitted;
}

WarmUpProgress RenderSystem::WarmUpNext(Runtime& runtime, Renderer& renderer, std::size_t& cursor) {
    const auto& state = runtime.Service<std::shared_ptr<RenderState>>();
    const auto core = state ? state->core.lock() : nullptr;
    // A preparation-only system draws nothing, so it too gets just the programs.
    if (!core || !core->device || state->prepareOnly) return CompileAsTheOnlyPiece(renderer, cursor);
    core->device->MakeCurrent();
    core->state.EnsureBaseline();
    // The driver's program for a draw depends on the target's formats: those of a camera's.
    int depthBits = 24;
    for (const Camera* camera : Detail::RenderLists::Of(runtime).cameras)
        if (camera->IsActiveAndEnabled() && camera->TargetTexture()) {
            depthBits = camera->TargetTexture()->DepthBits();
            break;
        }
    constexpr int size = 4;
    const std::size_t parts = Detail::ForwardRenderer::WarmUpParts;
    // The cursor packs two counters, the quotient and remainder by the number of parts: if there
    // were 3 parts, cursor 7 would mean index 2, part 1. Waiting leaves it alone, so the next call
    // tries the same piece again.
    auto piece = [&](GLuint framebuffer) {
        const WarmUpProgress progress =
            state->renderer->WarmUp(renderer, cursor / parts, cursor % parts, framebuffer, size, size);
        if (progress != WarmUpProgress::Waiting) ++cursor;
        return progress;
    };
    // With multisampling the cameras draw into a multisampled buffer of their own: so does this.
    const int samples = std::min(QualitySettings::Of(runtime).Current().msaaSamples, core->maxSamples);
    if (samples > 1) {
        if (!state->warmUpMsaa) state->warmUpMsaa = std::make_unique<Detail::MsaaBuffer>();
        // A framebuffer name of 0 means the buffer could not be had; the warm-up then goes on with
        // the single-sampled target below.
        if (const GLuint framebuffer = state->warmUpMsaa->Ensure(*core, size, size, samples)) return piece(framebuffer);
    }
    // The size is constant, so depth is the only property that can make an existing target unfit.
    if (!state->warmUpTarget || state->warmUpTarget->DepthBits() != depthBits)
        state->warmUpTarget = std::make_unique<RenderTexture>(size, size, depthBits);
    // With the cursor already past 0 this fallback returns Done at once, which ends the warm-up
    // early.
    if (!state->warmUpTarget->Create()) return CompileAsTheOnlyPiece(renderer, cursor);
    return piece(state->warmUpTarget->FramebufferName());
}

} // namespace Engine
