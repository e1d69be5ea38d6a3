#pragma once

#include "Engine/Rendering/Detail/Gl.h"
#include "Engine/Rendering/Detail/GlState.h"

#include <array>

namespace Engine::Detail {

// Every piece of GL state the stage's drawing, uploads and read-backs change, read from the
// context and written back as it was: what a host that shares its context with the stage gets
// back at the end of each frame.
struct SavedGlState {
    // Every unit the renderer may bind.
    static constexpr int TextureUnits = GlState::TextureUnits;

    static SavedGlState Capture();
    void Restore() const;

    GLint program = 0, vertexArray = 0, arrayBuffer = 0, uniformBuffer = 0, pixelPackBuffer = 0, pixelUnpackBuffer = 0,
          renderbuffer = 0, drawFramebuffer = 0, readFramebuffer = 0;
    std::array<GLint, 4> viewport{}, scissorBox{};
    GLint activeTexture = GL_TEXTURE0;
    std::array<GLint, TextureUnits> textures{}, samplers{};
    std::array<GLboolean, 10> enables{};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0, blendEquationRgb = 0,
          blendEquationAlpha = 0;
    std::array<GLfloat, 4> blendColor{}, clearColor{};
    GLint depthFunc = 0, cullFaceMode = 0, frontFace = 0;
    GLboolean depthMask = GL_TRUE;
    std::array<GLboolean, 4> colorMask{};
    std::array<GLfloat, 2> depthRange{};
    GLfloat clearDepth = 1, polygonOffsetFactor = 0, polygonOffsetUnits = 0;
    std::array<GLint, 9> pixelStore{};
};

// Reads and clears every pending GL error; the number cleared.
int DrainGlErrors();

} // namespace Engine::Detail
