/*
 * Builds an offscreen target: a single-level RGBA8 texture, a framebuffer that draws into it and,
 * if asked for, a depth renderbuffer. Make returns either a complete target or null with the
 * reason in `why`, which success leaves untouched. The new framebuffer is still bound on return.
 */
#include "Engine/Rendering/Detail/RenderTargetObject.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

namespace Engine::Detail {

std::unique_ptr<RenderTargetObject> RenderTargetObject::Make(DeviceCore& core, int width, int height, int depthBits,
                                                             std::string& why) {
    auto gpu = std::make_unique<RenderTargetObject>();
    auto& state = core.state;
    state.EnsureBaseline();
    gpu->color = GlObject::Make(core, GlObjectKind::Texture);
    state.BindTexture(UnitUpload, gpu->color.Name());
    // This storage is immutable, so another size needs a new object.
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    gpu->framebuffer = GlObject::Make(core, GlObjectKind::Framebuffer);
    state.BindFramebuffer(gpu->framebuffer.Name());
    GL_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu->color.Name(), 0));
    if (depthBits > 0) {
        gpu->depth = GlObject::Make(core, GlObjectKind::Renderbuffer);
        state.BindRenderbuffer(gpu->depth.Name());
        // Only exactly 24 gives 24-bit depth; any other positive value, even 32, gives 16.
        GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, depthBits == 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                      width, height));
        GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gpu->depth.Name()));
    }
    GLenum status = GL_RESULT(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        why = "the framebuffer is incomplete (status " + std::to_string(status) + ")";
        // Returning null destroys `gpu`, and the GL objects it holds go with it.
        return nullptr;
    }
    return gpu;
}

} // namespace Engine::Detail
