/*
 * Holds a render texture's size and depth and makes its GL objects late, in Create, which can be
 * called before every use. A texture is unmade, made or failed; Release returns it to unmade.
 */
#include "Engine/Rendering/RenderTexture.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/RenderTargetObject.h"

#include <string>

namespace Engine {

RenderTexture::RenderTexture(int width, int height, int depthBits) : depthBits_(depthBits) {
    width_ = width;
    height_ = height;
    wrapU_ = wrapV_ = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Create() {
    if (gpu_) return true;
    if (failed_) return false;
    // Remembering the failure keeps a caller that asks every frame from logging the same error
    // each time.
    auto fail = [this](const std::string& reason) {
        Log::Error("RenderTexture " + std::to_string(width_) + "x" + std::to_string(height_) + ": " + reason);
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
    std::string why;
    auto gpu = Detail::RenderTargetObject::Make(*core, width_, height_, depthBits_, why);
    if (!gpu) return fail(why);
    // Set only after Make succeeded, so a failed attempt leaves no partly made target behind.
    gpu_ = std::move(gpu);
    return true;
}

bool RenderTexture::IsCreated() const { return gpu_ != nullptr; }

void RenderTexture::Release() {
    gpu_.reset();
    // Lets the next Create try again after a failure.
    failed_ = false;
}

std::uint32_t RenderTexture::GlName() const { return gpu_ ? gpu_->color.Name() : 0; }
// In GL, 0 names the default framebuffer, so callers need a successful Create before drawing into
// this name.
std::uint32_t RenderTexture::FramebufferName() const { return gpu_ ? gpu_->framebuffer.Name() : 0; }

} // namespace Engine
