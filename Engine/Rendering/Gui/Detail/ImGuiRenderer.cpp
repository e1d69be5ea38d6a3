/*
 * Turns Dear ImGui's finished draw data into GLES draw calls. The constructor makes one vertex
 * array and two buffers and records the layout of ImDrawVert once. Render then refills both
 * buffers for each draw list and issues an indexed draw for each command with a visible clip
 * rectangle. Blending, depth, culling and the scissor switch go through the core's GlState, so
 * that its cache agrees with the context.
 */
#include "Engine/Rendering/Gui/Detail/ImGuiRenderer.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/FrameSettings.h"
#include "Engine/Rendering/Texture.h"

#include <imgui/imgui.h>

#include <cstddef>

namespace Engine::Detail {

ImGuiRenderer::ImGuiRenderer(DeviceCore& core) : core_(core) {
    GlState& state = core.state;
    state.EnsureBaseline();
    vao_ = GlObject::Make(core, GlObjectKind::VertexArray);
    vertices_ = GlObject::Make(core, GlObjectKind::Buffer);
    indices_ = GlObject::Make(core, GlObjectKind::Buffer);
    // The vertex array records the element buffer and the attribute pointers, so binding it in
    // Render brings both back. Each pointer captures the array buffer bound at that moment, hence
    // vertices_ is bound first.
    state.BindVertexArray(vao_.Name());
    state.BindArrayBuffer(vertices_.Name());
    GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
    const GLsizei stride = sizeof(ImDrawVert);
    GL_CALL(glEnableVertexAttribArray(0));
    GL_CALL(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(ImDrawVert, pos))));
    GL_CALL(glEnableVertexAttribArray(1));
    GL_CALL(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(ImDrawVert, uv))));
    GL_CALL(glEnableVertexAttribArray(2));
    // Normalised bytes: a colour byte of 255 reaches the shader as 1.0.
    GL_CALL(glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(offsetof(ImDrawVert, col))));
}

void ImGuiRenderer::Render(const ImDrawData& data, GLuint framebuffer, int width, int height) {
    if (data.CmdListsCount == 0 || width <= 0 || height <= 0) return;
    GlState& state = core_.state;
    const ShaderProgram& program = core_.shaders->Get({ProgramKind::Gui});
    state.BindFramebuffer(framebuffer);
    state.Viewport(0, 0, width, height);
    state.UseProgram(program.Name());
    state.SetBlend(BlendState::Alpha);
    state.SetDepth(false, false);
    state.SetCull(CullState::Off);
    state.SetScissorTest(true);
    state.BindVertexArray(vao_.Name());

    // GUI pixels (origin top left) to clip space.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Column-major. At 800 by 600, (0, 0) maps to (-1, 1) and (800, 600) to (1, -1).
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    GL_CALL(glUniformMatrix4fv(program.Location(Uniform::Projection), 1, GL_FALSE, projection));
    const FrameSettings sampling; // the GUI shows textures as they are set up

    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        state.BindArrayBuffer(vertices_.Name());
        GL_CALL(
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert)),
                         list->VtxBuffer.Data, GL_STREAM_DRAW));
        GL_CALL(
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx)),
                         list->IdxBuffer.Data, GL_STREAM_DRAW));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue; // no callbacks are used
            ImVec4 clip = cmd.ClipRect;
            if (clip.z <= clip.x || clip.w <= clip.y) continue;
            // ImGui measures y from the top, GL from the bottom: at height 600, a clip from y 100
            // to 250 starts at 350 and is 150 high.
            GL_CALL(glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(h - clip.w),
                              static_cast<GLsizei>(clip.z - clip.x), static_cast<GLsizei>(clip.w - clip.y)));
            // The id must have been stored as a Texture*, since a cast from void* adjusts no
            // address.
            BindTexture(core_, UnitMain, static_cast<const Texture*>(cmd.GetTexID()), sampling);
            // IdxOffset counts indices but GL takes bytes: with 16-bit indices, 300 becomes 600.
            GL_CALL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                                   sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
    }
    state.SetScissorTest(false);
}

} // namespace Engine::Detail
