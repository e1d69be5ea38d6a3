/*
 * Copies GL state out of the current context into a plain value and writes it back later. Capture
 * queries each setting and Restore replays the same set, so a setting added to one has to be added
 * to the other. Both use the two tables below, whose positions are the indices into the enables
 * and pixelStore arrays. The struct holds names and values only and owns no GL object, so the
 * objects named must still exist, and the same context must be current, when Restore runs.
 */
#include "Engine/Rendering/Detail/SavedGlState.h"

#include <cstddef>

namespace Engine::Detail {

namespace {

// Entry i goes with enables[i]. That array has its own size of 10 in the header, so a switch added
// here needs a longer array there, or the loops run past its end.
constexpr std::array<GLenum, 10> Switches{GL_BLEND,
                                          GL_CULL_FACE,
                                          GL_DEPTH_TEST,
                                          GL_SCISSOR_TEST,
                                          GL_STENCIL_TEST,
                                          GL_DITHER,
                                          GL_POLYGON_OFFSET_FILL,
                                          GL_SAMPLE_ALPHA_TO_COVERAGE,
                                          GL_SAMPLE_COVERAGE,
                                          GL_RASTERIZER_DISCARD};

// Paired with pixelStore[i] in the same way, with 9 entries on both sides.
constexpr std::array<GLenum, 9> PixelStore{GL_UNPACK_ALIGNMENT,   GL_PACK_ALIGNMENT,      GL_UNPACK_ROW_LENGTH,
                                           GL_PACK_ROW_LENGTH,    GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_ROWS,
                                           GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES,  GL_PACK_SKIP_ROWS};

// The zero start gives a defined result if GL rejects the query and writes nothing.
GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// GL reports object names and enums as signed integers but takes them back unsigned; these two
// casts undo that.
GLuint Name(GLint value) { return static_cast<GLuint>(value); }
GLenum Enum(GLint value) { return static_cast<GLenum>(value); }

} // namespace

SavedGlState SavedGlState::Capture() {
    SavedGlState s;
    s.program = Integer(GL_CURRENT_PROGRAM);
    s.vertexArray = Integer(GL_VERTEX_ARRAY_BINDING);
    s.arrayBuffer = Integer(GL_ARRAY_BUFFER_BINDING);
    s.uniformBuffer = Integer(GL_UNIFORM_BUFFER_BINDING);
    s.pixelPackBuffer = Integer(GL_PIXEL_PACK_BUFFER_BINDING);
    s.pixelUnpackBuffer = Integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
    s.renderbuffer = Integer(GL_RENDERBUFFER_BINDING);
    s.drawFramebuffer = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    s.readFramebuffer = Integer(GL_READ_FRAMEBUFFER_BINDING);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
    s.activeTexture = Integer(GL_ACTIVE_TEXTURE);
    // GL reports texture and sampler bindings for the active unit only, so the loop has to step
    // through the units. The active unit is therefore read before the loop and put back after it,
    // which leaves the context as Capture found it.
    for (int unit = 0; unit < TextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        s.textures[static_cast<std::size_t>(unit)] = Integer(GL_TEXTURE_BINDING_2D);
        s.samplers[static_cast<std::size_t>(unit)] = Integer(GL_SAMPLER_BINDING);
    }
    glActiveTexture(Enum(s.activeTexture));
    for (std::size_t i = 0; i < Switches.size(); ++i) s.enables[i] = glIsEnabled(Switches[i]);
    s.blendSrcRgb = Integer(GL_BLEND_SRC_RGB);
    s.blendDstRgb = Integer(GL_BLEND_DST_RGB);
    s.blendSrcAlpha = Integer(GL_BLEND_SRC_ALPHA);
    s.blendDstAlpha = Integer(GL_BLEND_DST_ALPHA);
    s.blendEquationRgb = Integer(GL_BLEND_EQUATION_RGB);
    s.blendEquationAlpha = Integer(GL_BLEND_EQUATION_ALPHA);
    glGetFloatv(GL_BLEND_COLOR, s.blendColor.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor.data());
    s.depthFunc = Integer(GL_DEPTH_FUNC);
    s.cullFaceMode = Integer(GL_CULL_FACE_MODE);
    s.frontFace = Integer(GL_FRONT_FACE);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask.data());
    glGetFloatv(GL_DEPTH_RANGE, s.depthRange.data());
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clearDepth);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.polygonOffsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.polygonOffsetUnits);
    for (std::size_t i = 0; i < PixelStore.size(); ++i) s.pixelStore[i] = Integer(PixelStore[i]);
    return s;
}

void SavedGlState::Restore() const {
    glUseProgram(Name(program));
    // The element array buffer binding belongs to the vertex array object, so it comes back with
    // this call and has no field of its own.
    glBindVertexArray(Name(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, Name(arrayBuffer));
    glBindBuffer(GL_UNIFORM_BUFFER, Name(uniformBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, Name(pixelPackBuffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, Name(pixelUnpackBuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, Name(renderbuffer));
    // The draw and read targets are bound separately because they may differ; binding
    // GL_FRAMEBUFFER would set both to one name.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Name(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Name(readFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    for (int unit = 0; unit < TextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, Name(textures[static_cast<std::size_t>(unit)]));
        // glBindSampler takes the plain unit index, while glActiveTexture takes an enum: unit 3 is
        // 3 here and GL_TEXTURE0 + 3 above.
        glBindSampler(static_cast<GLuint>(unit), Name(samplers[static_cast<std::size_t>(unit)]));
    }
    // Has to follow the loop, which leaves the last unit active.
    glActiveTexture(Enum(activeTexture));
    for (std::size_t i = 0; i < Switches.size(); ++i) {
        if (enables[i]) glEnable(Switches[i]);
        else glDisable(Switches[i]);
    }
    glBlendFuncSeparate(Enum(blendSrcRgb), Enum(blendDstRgb), Enum(blendSrcAlpha), Enum(blendDstAlpha));
    glBlendEquationSeparate(Enum(blendEquationRgb), Enum(blendEquationAlpha));
    glBlendColor(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glDepthFunc(Enum(depthFunc));
    glCullFace(Enum(cullFaceMode));
    glFrontFace(Enum(frontFace));
    glDepthMask(depthMask);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glDepthRangef(depthRange[0], depthRange[1]);
    glClearDepthf(clearDepth);
    glPolygonOffset(polygonOffsetFactor, polygonOffsetUnits);
    for (std::size_t i = 0; i < PixelStore.size(); ++i) glPixelStorei(PixelStore[i], pixelStore[i]);
}

int DrainGlErrors() {
    // GL can hold several error flags, and each glGetError call returns and clears one. With two
    // flags set, the third call returns GL_NO_ERROR and the result is 2; a result of 64 means the
    // limit was reached and more may be pending.
    int count = 0;
    // A lost context can report errors forever; a bounded number is enough.
    while (count < 64 && glGetError() != GL_NO_ERROR) ++count;
    return count;
}

} // namespace Engine::Detail
