/*
 * Shadows the context's bindings and switches so that a setter reaches GL only when its value
 * differs from the last one set. This holds only while changes to tracked state go through these
 * setters, or are followed by Invalidate or one of the Forget calls. State that is not tracked
 * gets fixed values once in EnsureBaseline, which drawing and uploading rely on.
 */
#include "Engine/Rendering/Detail/GlState.h"

namespace Engine::Detail {

// Makes no GL call. The values stored here equal none that a setter is given, so the next call of
// each setter gets through: switches compare 0 or 1 with -1, and a bind of name 0 also differs
// from Unknown.
void GlState::Invalidate() {
    baselineKnown_ = false;
    program_ = vao_ = arrayBuffer_ = framebuffer_ = renderbuffer_ = Unknown;
    activeUnit_ = -1;
    textures_.fill(Unknown);
    samplers_.fill(Unknown);
    viewport_ = {-1, -1, -1, -1};
    blend_ = depthTest_ = depthWrite_ = cull_ = scissor_ = polygonOffset_ = -1;
}

void GlState::Forget(GlObjectKind kind, GLuint name) {
    switch (kind) {
    case GlObjectKind::Program:
        if (program_ == name) program_ = Unknown;
        break;
    case GlObjectKind::VertexArray:
        if (vao_ == name) vao_ = Unknown;
        break;
    case GlObjectKind::Buffer:
        if (arrayBuffer_ == name) arrayBuffer_ = Unknown;
        break;
    case GlObjectKind::Framebuffer:
        if (framebuffer_ == name) framebuffer_ = Unknown;
        break;
    case GlObjectKind::Renderbuffer:
        if (renderbuffer_ == name) renderbuffer_ = Unknown;
        break;
    case GlObjectKind::Texture:
        // One texture can be bound to several units, so every unit is searched; samplers likewise.
        for (auto& t : textures_)
            if (t == name) t = Unknown;
        break;
    case GlObjectKind::Sampler:
        for (auto& s : samplers_)
            if (s == name) s = Unknown;
        break;
    case GlObjectKind::Shader: break;
    }
}

void GlState::EnsureBaseline() {
    if (baselineKnown_) return;
    baselineKnown_ = true;
    GL_CALL(glDisable(GL_STENCIL_TEST));
    GL_CALL(glDisable(GL_DITHER));
    GL_CALL(glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE));
    GL_CALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GL_CALL(glFrontFace(GL_CCW));
    GL_CALL(glDepthFunc(GL_LEQUAL));
    // Alpha has its own factors so that the target's coverage adds up: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    GL_CALL(glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
    GL_CALL(glBlendEquation(GL_FUNC_ADD));
    GL_CALL(glPolygonOffset(1.0f, 1.0f));
    // Rows are packed tightly. With GL's default alignment of 4, a row of five 3-byte pixels would
    // be read as 16 bytes instead of 15.
    GL_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GL_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    GL_CALL(glPixelStorei(GL_PACK_ROW_LENGTH, 0));
    GL_CALL(glDisable(GL_RASTERIZER_DISCARD));
    GL_CALL(glDisable(GL_SAMPLE_COVERAGE));
    GL_CALL(glDepthRangef(0.0f, 1.0f));
    // While a pixel buffer is bound, GL takes the pointer of a texture upload or a read back as an
    // offset into that buffer, not as memory.
    GL_CALL(glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0));
    GL_CALL(glBindBuffer(GL_PIXEL_PACK_BUFFER, 0));
    // Tracked, but no draw asks for it off: a host that left it on would shift every depth.
    if (polygonOffset_ < 0) SetPolygonOffset(false);
}

void GlState::UseProgram(GLuint program) {
    if (program_ == program) return;
    program_ = program;
    GL_CALL(glUseProgram(program));
}

// The element buffer binding belongs to the vertex array and changes with it, which is why this
// cache does not track it.
void GlState::BindVertexArray(GLuint vao) {
    if (vao_ == vao) return;
    vao_ = vao;
    GL_CALL(glBindVertexArray(vao));
}

void GlState::BindArrayBuffer(GLuint buffer) {
    if (arrayBuffer_ == buffer) return;
    arrayBuffer_ = buffer;
    GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, buffer));
}

void GlState::BindFramebuffer(GLuint framebuffer) {
    if (framebuffer_ == framebuffer) return;
    framebuffer_ = framebuffer;
    // This target sets the read and the draw framebuffer together, so one cached value stands for
    // both.
    GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
}

void GlState::BindRenderbuffer(GLuint renderbuffer) {
    if (renderbuffer_ == renderbuffer) return;
    renderbuffer_ = renderbuffer;
    GL_CALL(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer));
}

void GlState::ActiveTexture(int unit) {
    if (activeUnit_ == unit) return;
    activeUnit_ = unit;
    GL_CALL(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)));
}

void GlState::BindTexture(int unit, GLuint texture) {
    // The unit is made active even when the texture is bound already: uploads that follow
    // act on the active unit's texture.
    ActiveTexture(unit);
    // The unit indexes the table, so it must be from 0 to TextureUnits - 1.
    if (textures_[static_cast<std::size_t>(unit)] == texture) return;
    textures_[static_cast<std::size_t>(unit)] = texture;
    GL_CALL(glBindTexture(GL_TEXTURE_2D, texture));
}

void GlState::BindSampler(int unit, GLuint sampler) {
    if (samplers_[static_cast<std::size_t>(unit)] == sampler) return;
    samplers_[static_cast<std::size_t>(unit)] = sampler;
    // The call names its unit, so unlike a texture bind it leaves the active unit alone.
    GL_CALL(glBindSampler(static_cast<GLuint>(unit), sampler));
}

void GlState::Viewport(int x, int y, int width, int height) {
    std::array<int, 4> v{x, y, width, height};
    if (viewport_ == v) return;
    viewport_ = v;
    GL_CALL(glViewport(x, y, width, height));
}

void GlState::SetBlend(BlendState blend) {
    int b = static_cast<int>(blend);
    if (blend_ == b) return;
    blend_ = b;
    // The macro expands to a single do/while statement, which lets it stand between if and else
    // without braces.
    if (blend == BlendState::Off) GL_CALL(glDisable(GL_BLEND));
    else GL_CALL(glEnable(GL_BLEND));
}

// Test and write are cached apart, so changing one costs one call. With the test off GL writes no
// depth either, whatever the mask; the mask also governs depth clears, which need write on.
void GlState::SetDepth(bool test, bool write) {
    if (depthTest_ != static_cast<int>(test)) {
        depthTest_ = test;
        if (test) GL_CALL(glEnable(GL_DEPTH_TEST));
        else GL_CALL(glDisable(GL_DEPTH_TEST));
    }
    if (depthWrite_ != static_cast<int>(write)) {
        depthWrite_ = write;
        GL_CALL(glDepthMask(write ? GL_TRUE : GL_FALSE));
    }
}

void GlState::SetCull(CullState cull) {
    int c = static_cast<int>(cull);
    if (cull_ == c) return;
    // From Off to a face, or between faces: enable state and face are set together.
    cull_ = c;
    if (cull == CullState::Off) {
        GL_CALL(glDisable(GL_CULL_FACE));
        return;
    }
    GL_CALL(glEnable(GL_CULL_FACE));
    GL_CALL(glCullFace(cull == CullState::Back ? GL_BACK : GL_FRONT));
}

// The scissor limits clears as well as draws, so it has to be off before a whole target is
// cleared.
void GlState::SetScissorTest(bool enabled) {
    if (scissor_ == static_cast<int>(enabled)) return;
    scissor_ = enabled;
    if (enabled) GL_CALL(glEnable(GL_SCISSOR_TEST));
    else GL_CALL(glDisable(GL_SCISSOR_TEST));
}

// Only the switch changes here; the factor and units of 1 come from EnsureBaseline.
void GlState::SetPolygonOffset(bool enabled) {
    if (polygonOffset_ == static_cast<int>(enabled)) return;
    polygonOffset_ = enabled;
    if (enabled) GL_CALL(glEnable(GL_POLYGON_OFFSET_FILL));
    else GL_CALL(glDisable(GL_POLYGON_OFFSET_FILL));
}

} // namespace Engine::Detail
