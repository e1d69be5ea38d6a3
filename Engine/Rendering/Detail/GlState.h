#pragma once

#include "Engine/Rendering/Detail/Gl.h"
#include "Engine/Rendering/GraphicsDevice.h"

#include <array>

namespace Engine::Detail {

enum class BlendState { Off, Alpha };
enum class CullState { Off, Back, Front };

// The GL state the renderer sets, cached so that repeated draws skip redundant calls.
// Invalidate() forgets everything (the host may have changed the context); each value is
// then set again on its next use.
class GlState {
public:
    static constexpr int TextureUnits = 16;

    GlState() { Invalidate(); }

    void Invalidate();
    // A deleted object is unbound by GL; forget it so that its reused name is bound again.
    void Forget(GlObjectKind kind, GLuint name);

    // Switches the renderer never changes per draw (stencil, dither, colour mask, front face,
    // unpack alignment): set once after each Invalidate.
    void EnsureBaseline();

    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vao);
    void BindArrayBuffer(GLuint buffer);
    void BindFramebuffer(GLuint framebuffer);
    // After binding read and draw framebuffers apart (blits).
    void ForgetFramebuffer() { framebuffer_ = Unknown; }
    void BindRenderbuffer(GLuint renderbuffer);
    void BindTexture(int unit, GLuint texture);
    void BindSampler(int unit, GLuint sampler);
    void Viewport(int x, int y, int width, int height);
    void SetBlend(BlendState blend);
    void SetDepth(bool test, bool write);
    void SetCull(CullState cull);
    void SetScissorTest(bool enabled);
    void SetPolygonOffset(bool enabled);

private:
    void ActiveTexture(int unit);

    static constexpr GLuint Unknown = 0xFFFFFFFFu;
    bool baselineKnown_ = false;
    GLuint program_ = Unknown;
    GLuint vao_ = Unknown;
    GLuint arrayBuffer_ = Unknown;
    GLuint framebuffer_ = Unknown;
    GLuint renderbuffer_ = Unknown;
    int activeUnit_ = -1;
    std::array<GLuint, TextureUnits> textures_{};
    std::array<GLuint, TextureUnits> samplers_{};
    std::array<int, 4> viewport_{};
    int blend_ = -1;
    int depthTest_ = -1;
    int depthWrite_ = -1;
    int cull_ = -1;
    int scissor_ = -1;
    int polygonOffset_ = -1;
};

} // namespace Engine::Detail
