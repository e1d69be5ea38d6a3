#include "Engine/Rendering/RenderTexture.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/DeviceCore.h"

#include <stdexcept>
#include <string>

namespace Engine {

struct RenderTexture::Gpu {
    Detail::GlObject color;
    Detail::GlObject depth;
    Detail::GlObject framebuffer;
};

RenderTexture::RenderTexture(int width, int height, int depthBits) : depthBits_(depthBits) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("render texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range");
    if (depthBits != 0 && depthBits != 16 && depthBits != 24)
        throw std::invalid_argument("render texture depth must be 0, 16 or 24 bits");
    width_ = width;
    height_ = height;
    wrapU_ = wrapV_ = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Create() {
    if (gpu_) return true;
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) {
        Log::Error("RenderTexture: no graphics device is current");
        return false;
    }
    auto gpu = std::make_unique<Gpu>();
    auto& state = core->state;
    state.EnsureBaseline();
    gpu->color = Detail::GlObject::Make(*core, GlObjectKind::Texture);
    state.BindTexture(0, gpu->color.Name());
    GL_CALL(glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width_, height_));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    gpu->framebuffer = Detail::GlObject::Make(*core, GlObjectKind::Framebuffer);
    state.BindFramebuffer(gpu->framebuffer.Name());
    GL_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu->color.Name(), 0));
    if (depthBits_ > 0) {
        gpu->depth = Detail::GlObject::Make(*core, GlObjectKind::Renderbuffer);
        state.BindRenderbuffer(gpu->depth.Name());
        GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, depthBits_ == 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                      width_, height_));
        GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gpu->depth.Name()));
    }
    GLenum status = GL_RESULT(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("RenderTexture: framebuffer " + std::to_string(width_) + "x" + std::to_string(height_) +
                   " is incomplete (status " + std::to_string(status) + ")");
        return false;
    }
    gpu_ = std::move(gpu);
    return true;
}

bool RenderTexture::IsCreated() const { return gpu_ != nullptr; }

void RenderTexture::Release() { gpu_.reset(); }

std::uint32_t RenderTexture::GlName() const { return gpu_ ? gpu_->color.Name() : 0; }
std::uint32_t RenderTexture::FramebufferName() const { return gpu_ ? gpu_->framebuffer.Name() : 0; }

} // namespace Engine
