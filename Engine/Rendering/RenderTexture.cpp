#include "Engine/Rendering/RenderTexture.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"

#include <string>

namespace Engine {

struct RenderTexture::Gpu {
    Detail::GlObject color;
    Detail::GlObject depth;
    Detail::GlObject framebuffer;
};

RenderTexture::RenderTexture(int width, int height, int depthBits) : depthBits_(depthBits) {
    width_ = width;
    height_ = height;
    wrapU_ = wrapV_ = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Create() {
    if (gpu_) return true;
    if (failed_) return false;
    auto fail = [this](const std::string& why) {
        Log::Error("RenderTexture " + std::to_string(width_) + "x" + std::to_string(height_) + ": " + why);
        failed_ = true;
        return false;
    };
    if (width_ <= 0 || height_ <= 0 || width_ > 16384 || height_ > 16384) return fail("the size is out of range");
    if (depthBits_ != 0 && depthBits_ != 16 && depthBits_ != 24) return fail("depth must be 0, 16 or 24 bits");
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) {
        // Not a failure of the texture: it is made once a device is current.
        Log::Warning("RenderTexture: no graphics device is current");
        return false;
    }
    auto gpu = std::make_unique<Gpu>();
    auto& state = core->state;
    state.EnsureBaseline();
    gpu->color = Detail::GlObject::Make(*core, GlObjectKind::Texture);
    state.BindTexture(Detail::UnitUpload, gpu->color.Name());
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
    if (status != GL_FRAMEBUFFER_COMPLETE)
        return fail("the framebuffer is incomplete (status " + std::to_string(status) + ")");
    gpu_ = std::move(gpu);
    return true;
}

bool RenderTexture::IsCreated() const { return gpu_ != nullptr; }

void RenderTexture::Release() {
    gpu_.reset();
    failed_ = false;
}

std::uint32_t RenderTexture::GlName() const { return gpu_ ? gpu_->color.Name() : 0; }
std::uint32_t RenderTexture::FramebufferName() const { return gpu_ ? gpu_->framebuffer.Name() : 0; }

} // namespace Engine
