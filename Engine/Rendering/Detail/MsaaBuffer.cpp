/*
 * Keeps one multisampled framebuffer and reuses it for as long as size and sample count stay the
 * same. Ensure has to succeed first and gives the framebuffer to draw into; Resolve then copies
 * its colour out, using the size that Ensure stored. The contents do not survive Resolve, so each
 * round of drawing starts afresh.
 */
#include "Engine/Rendering/Detail/MsaaBuffer.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/DeviceCore.h"

namespace Engine::Detail {

GLuint MsaaBuffer::Ensure(DeviceCore& core, int width, int height, int samples) {
    // The handle is tested too because a failed attempt empties it but leaves the old sizes, which
    // could otherwise match.
    if (framebuffer_ && width == width_ && height == height_ && samples == samples_) return framebuffer_.Name();
    framebuffer_.Reset();
    color_.Reset();
    depth_.Reset();
    GlState& state = core.state;
    color_ = GlObject::Make(core, GlObjectKind::Renderbuffer);
    state.BindRenderbuffer(color_.Name());
    GL_CALL(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height));
    depth_ = GlObject::Make(core, GlObjectKind::Renderbuffer);
    state.BindRenderbuffer(depth_.Name());
    // Depth takes the colour buffer's sample count, as GL finds a framebuffer with mixed
    // renderbuffer counts incomplete.
    GL_CALL(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height));
    framebuffer_ = GlObject::Make(core, GlObjectKind::Framebuffer);
    state.BindFramebuffer(framebuffer_.Name());
    GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_.Name()));
    GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_.Name()));
    if (GL_RESULT(glCheckFramebufferStatus(GL_FRAMEBUFFER)) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("MSAA framebuffer with " + std::to_string(samples) + " samples is incomplete; drawing without MSAA");
        framebuffer_.Reset();
        color_.Reset();
        depth_.Reset();
        return 0;
    }
    width_ = width;
    height_ = height;
    samples_ = samples;
    return framebuffer_.Name();
}

void MsaaBuffer::Resolve(DeviceCore& core, GLuint target) {
    GL_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Name()));
    GL_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target));
    // The two binds above bypass GlState, so its remembered framebuffer no longer holds.
    core.state.ForgetFramebuffer();
    // A scissor rectangle would clip the blit.
    core.state.SetScissorTest(false);
    GL_CALL(glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    GL_CALL(glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, attachments));
}

} // namespace Engine::Detail
