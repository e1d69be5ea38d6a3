/*
 * Draws the scene in one forward pass per camera. BeginFrame prepares each active renderer once,
 * and RenderCamera then turns those prepared entries into one item per submesh, sorts them and
 * draws them, so BeginFrame has to come first in a frame. Draw is the single path to the mesh draw
 * call, shared with WarmUp, which builds programs and issues tiny draws ahead of need. Camera and
 * light values sit in a shared block, and a stamp tells each program when to load them again.
 */
#include "Engine/Rendering/Detail/ForwardRenderer.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/DrawPreparation.h"
#include "Engine/Rendering/Detail/MaterialBinding.h"
#include "Engine/Rendering/Detail/RenderLists.h"
#include "Engine/Rendering/Light.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/Renderer.h"
#include "Engine/Rendering/UiCanvas.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace Engine::Detail {

namespace {

// Queues above this draw blended and are sorted back to front.
constexpr int FirstBlendedQueue = 2501;

void Uniform3(const ShaderProgram& p, Uniform u, const Vector3& v) {
    GL_CALL(glUniform3f(p.Location(u), v.x, v.y, v.z));
}

// Both modes blend; they differ in Draw, where only Transparent turns depth writes off.
bool IsBlended(BlendMode blend) { return blend == BlendMode::Transparent || blend == BlendMode::TransparentZWrite; }

CullState CullFor(CullMode mode) {
    switch (mode) {
    case CullMode::Off: return CullState::Off;
    case CullMode::Front: return CullState::Front;
    case CullMode::Back: return CullState::Back;
    }
    // Reached only by a value outside the enum.
    return CullState::Back;
}

} // namespace

ForwardRenderer::ForwardRenderer(DeviceCore& core) : core_(core), ui_(core) {}

void ForwardRenderer::BeginFrame(RenderLists& lists, const FrameSettings& settings) {
    settings_ = settings;
    drawCalls_ = 0;
    // The entries hold plain pointers to renderers and meshes, so those must stay alive until the
    // frame's last camera has drawn.
    prepared_.clear();
    for (Renderer* renderer : lists.renderers) {
        if (!renderer->IsActiveAndEnabled()) continue;
        DrawData data;
        if (PrepareDraw(core_, *renderer, data)) prepared_.push_back(data);
    }
}

void ForwardRenderer::DrawOverlay(const UiCanvas& canvas, GLuint framebuffer, int width, int height) {
    core_.state.BindFramebuffer(framebuffer);
    core_.state.Viewport(0, 0, width, height);
    core_.state.SetScissorTest(false);
    ui_.Draw(canvas, width, height, settings_);
}

void ForwardRenderer::ClearScreen(GLuint framebuffer, int width, int height) {
    core_.state.BindFramebuffer(framebuffer);
    core_.state.Viewport(0, 0, width, height);
    core_.state.SetScissorTest(false);
    // glClear obeys the depth mask: if a blended draw had left depth writes off, the depth buffer
    // would keep its old contents.
    core_.state.SetDepth(true, true);
    GL_CALL(glClearColor(0, 0, 0, 1));
    GL_CALL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void ForwardRenderer::RenderCamera(const Camera& camera, GLuint framebuffer, int width, int height,
                                   RenderLists& lists) {
    GlState& state = core_.state;
    // A request for 8 samples on a device limited to 4 gives 4; a result of 1 or less draws
    // straight into the framebuffer.
    int samples = std::min(settings_.msaaSamples, core_.maxSamples);
    GLuint drawTarget = framebuffer;
    if (samples > 1) {
        GLuint ms = msaa_.Ensure(core_, width, height, samples);
        // A zero name falls back to drawing without multisampling.
        if (ms != 0) drawTarget = ms;
    }
    state.BindFramebuffer(drawTarget);
    state.Viewport(0, 0, width, height);
    state.SetScissorTest(false);
    switch (camera.ClearFlags()) {
    case CameraClearFlags::SolidColor: {
        const Vector4& c = camera.BackgroundColor();
        state.SetDepth(true, true);
        GL_CALL(glClearColor(c.r, c.g, c.b, c.a));
        GL_CALL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        break;
    }
    case CameraClearFlags::Depth:
        state.SetDepth(true, true);
        GL_CALL(glClear(GL_DEPTH_BUFFER_BIT));
        break;
    case CameraClearFlags::Nothing: break;
    }

    // Canvases tied to this camera draw after the clear and before any mesh.
    for (UiCanvas* canvas : lists.canvases)
        if (canvas->IsActiveAndEnabled() && canvas->WorldCamera() == &camera)
            ui_.Draw(*canvas, width, height, settings_);

    const Transform& eye = camera.GetTransform();
    const Vector3 forward = eye.Forward();
    camera_.position = eye.Position();
    const Matrix4 view = camera.ViewMatrix();
    camera_.viewProj = camera.ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height)) * view;
    // The upper 3x3 part drops the eye's position, leaving a matrix that turns directions only.
    camera_.viewRotation = glm::mat3(view);
    const Light* light = nullptr;
    // The first active light in list order lights the whole pass; later ones are ignored.
    for (const Light* l : lists.lights)
        if (l->IsActiveAndEnabled()) {
            light = l;
            break;
        }
    if (light) {
        // Shading wants the direction towards the light, so a light shining along (0, -1, 0) gives
        // (0, 1, 0).
        camera_.toLight = -glm::normalize(light->Direction());
        camera_.lightColor = light->Color() * light->Intensity();
        camera_.ambientSky = light->AmbientSkyColor();
        camera_.ambientGround = light->AmbientGroundColor();
    } else {
        // With no light, a white one shines from the viewer along the view direction, over an even
        // grey ambient.
        camera_.toLight = -forward;
        camera_.lightColor = Vector3(1.0f);
        camera_.ambientSky = camera_.ambientGround = Vector3(0.25f);
    }
    // A fresh stamp matches no program yet, so each one loads this camera's values at its first
    // draw.
    cameraStamp_ = core_.shaders->NewCameraStamp();

    items_.clear();
    for (const DrawData& data : prepared_) {
        const auto& subMeshes = data.mesh->SubMeshes();
        // Distance along the view direction, not straight-line distance: from an eye at z = -5
        // looking along +Z, a centre at z = 3 has depth 8. All submeshes of a mesh share it.
        float depth = glm::dot(data.center - camera_.position, forward);
        for (std::size_t i = 0; i < subMeshes.size(); ++i) {
            if (subMeshes[i].indexCount == 0) continue;
            const Material* m = data.renderer->MaterialFor(static_cast<int>(i));
            if (!m) m = &defaultMaterial_;
            // The pointer into the prepared list holds because that list does not grow during a
            // camera pass. The last field is the item's index before sorting, starting at 0, and
            // serves as the tie-breaker.
            items_.push_back(
                {&data, m, subMeshes[i].indexStart, subMeshes[i].indexCount, m->RenderQueue(), depth, items_.size()});
        }
    }
    // Opaque near first, for early depth rejection; blended back to front. Ties keep the order of
    // the renderers and of their submeshes, so that every run draws a frame the same way.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        // Queue comes first. With depths 5 and 9, queue 2000 draws 5 first and queue 3000 draws 9
        // first. The order field is needed because std::sort does not keep equal items in place.
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.depth != b.depth) return a.queue >= FirstBlendedQueue ? a.depth > b.depth : a.depth < b.depth;
        return a.order < b.order;
    });

    // Unblended items draw their outlines after all their surfaces: an outline drawn before a
    // nearer surface is shaded where that surface then covers it. The depth test passes equal
    // depths, so each pixel still shows the last-drawn of its nearest fragments: the same picture.
    const auto blended = std::find_if(items_.begin(), items_.end(), [](const Item& item) {
        // The split is at the first blended item, by queue or by blend mode. An unblended item
        // sorted after it is drawn by the last loop too, which keeps the sorted order intact.
        return item.queue >= FirstBlendedQueue || IsBlended(item.material->GetBlendMode());
    });
    for (auto it = items_.begin(); it != blended; ++it) Draw(*it, false);
    if (settings_.outlines)
        for (auto it = items_.begin(); it != blended; ++it)
            if (HasOutline(*it->material)) Draw(*it, true);
    for (auto it = blended; it != items_.end(); ++it) {
        // A blended item's outline follows its surface at once, so items nearer the eye blend over
        // both.
        Draw(*it, false);
        if (settings_.outlines && HasOutline(*it->material)) Draw(*it, true);
    }

    // The multisampled picture reaches the caller's framebuffer only through this resolve.
    if (drawTarget != framebuffer) msaa_.Resolve(core_, framebuffer);
}

// Does one small step per call. Part 0 only prepares the renderer's data, parts 1 and 2 get the
// surface and outline programs, and parts 3 and 4 draw with them. More means this step is
// finished, Waiting means the program is still linking and the same part must be called again, and
// Done means nothing draws or the submesh index is past the end.
WarmUpProgress ForwardRenderer::WarmUp(Renderer& renderer, std::size_t subMesh, std::size_t part, GLuint framebuffer,
                                       int width, int height) {
    DrawData data;
    if (!PrepareDraw(core_, renderer, data)) return WarmUpProgress::Done;
    const auto& subMeshes = data.mesh->SubMeshes();
    if (subMesh >= subMeshes.size()) return WarmUpProgress::Done;
    if (part == 0 || subMeshes[subMesh].indexCount == 0) return WarmUpProgress::More;
    const Material* m = renderer.MaterialFor(static_cast<int>(subMesh));
    if (!m) m = &defaultMaterial_;
    const bool outline = part == 2 || part == 4;
    if (outline && !HasOutline(*m)) return WarmUpProgress::More;
    if (part <= 2) {
        const ProgramVariant variant = VariantFor(*m, data.boneTexture != 0, !data.mesh->Tangents().empty(), outline);
        if (core_.shaders->Linking(variant)) return WarmUpProgress::Waiting;
        core_.shaders->Get(variant);
        return WarmUpProgress::More;
    }
    core_.state.BindFramebuffer(framebuffer);
    core_.state.Viewport(0, 0, width, height);
    core_.state.SetScissorTest(false);
    // The next camera pass sets its own uniforms again.
    cameraStamp_ = core_.shaders->NewCameraStamp();
    // One triangle: the driver finishes the program for this state whatever the count, and a whole
    // large submesh would cost a frame's vertex work here for nothing.
    const std::uint32_t count = std::min<std::uint32_t>(subMeshes[subMesh].indexCount, 3);
    // Depth and order are zero because only sorting reads them.
    Draw({&data, m, subMeshes[subMesh].indexStart, count, m->RenderQueue(), 0.0f, 0}, outline);
    return WarmUpProgress::More;
}

void ForwardRenderer::SetCameraUniforms(ShaderProgram& p) {
    // GL keeps uniform values in the program object, so one load per program and stamp is enough,
    // however many items use it.
    if (p.cameraStamp == cameraStamp_) return;
    p.cameraStamp = cameraStamp_;
    GL_CALL(glUniformMatrix4fv(p.Location(Uniform::ViewProj), 1, GL_FALSE, glm::value_ptr(camera_.viewProj)));
    GL_CALL(glUniformMatrix3fv(p.Location(Uniform::View), 1, GL_FALSE, glm::value_ptr(camera_.viewRotation)));
    Uniform3(p, Uniform::CameraPos, camera_.position);
    Uniform3(p, Uniform::LightDir, camera_.toLight);
    Uniform3(p, Uniform::LightColor, camera_.lightColor);
    Uniform3(p, Uniform::AmbientSky, camera_.ambientSky);
    Uniform3(p, Uniform::AmbientGround, camera_.ambientGround);
    GL_CALL(glUniform1f(p.Location(Uniform::Time), settings_.time));
}

void ForwardRenderer::Draw(const Item& item, bool outline) {
    const DrawData& data = *item.data;
    const Material& m = *item.material;
    const ProgramVariant variant = VariantFor(m, data.boneTexture != 0, !data.mesh->Tangents().empty(), outline);
    ShaderProgram& p = core_.shaders->Get(variant);
    GlState& state = core_.state;
    // The glUniform calls below write to the program in use, so this must come before them.
    state.UseProgram(p.Name());
    SetCameraUniforms(p);

    GL_CALL(glUniformMatrix4fv(p.Location(Uniform::Model), 1, GL_FALSE, glm::value_ptr(data.model)));
    if (data.boneTexture != 0) {
        state.BindTexture(UnitBones, data.boneTexture);
        // Sampler 0 removes any sampler object from the unit, so the bone texture is read with its
        // own parameters.
        state.BindSampler(UnitBones, 0);
    } else {
        GL_CALL(glUniformMatrix3fv(p.Location(Uniform::NormalMatrix), 1, GL_FALSE, glm::value_ptr(data.normalMatrix)));
    }
    BindMaterial(core_, p, variant, m, settings_);

    const BlendMode blend = m.GetBlendMode();
    state.SetBlend(IsBlended(blend) ? BlendState::Alpha : BlendState::Off);
    // The depth test stays on for every item; Transparent alone leaves the depth buffer unwritten,
    // so what lies behind it can still be drawn later.
    state.SetDepth(true, blend != BlendMode::Transparent);
    // The outline is the hull's inside: front faces culled.
    state.SetCull(outline ? CullState::Front : CullFor(m.GetCullMode()));
    state.BindVertexArray(data.vao);
    // The last argument is a byte offset into the index buffer, at 4 bytes per index: a submesh
    // starting at index 6 begins at byte 24.
    GL_CALL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(item.indexStart) * 4)));
    ++drawCalls_;
}

} // namespace Engine::Detail
