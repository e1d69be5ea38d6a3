/*
 * Chooses the framebuffer for the screen's picture: 0 unless the device is headless, else that of
 * a render texture kept between calls while the screen's size stays the same.
 */
#include "Engine/Rendering/ScreenTarget.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Screen/Screen.h"

namespace Engine {

ScreenTarget& ScreenTarget::Of(Runtime& runtime) { return runtime.Service<ScreenTarget>(); }

std::uint32_t ScreenTarget::Prepare(Detail::DeviceCore& core) {
    const Screen& screen = Screen::Of(runtime_);
    width_ = screen.Width() > 0 ? screen.Width() : 1;
    height_ = screen.Height() > 0 ? screen.Height() : 1;
    if (!core.device || !core.device->IsHeadless()) {
        texture_.reset();
        return 0;
    }
    if (!texture_ || texture_->Width() != width_ || texture_->Height() != height_) {
        // Dropped before the new one is made, so this class never holds both sizes at once.
        texture_.reset();
        texture_ = std::make_shared<RenderTexture>(width_, height_, 24);
    }
    texture_->Create();
    return texture_->FramebufferName();
}

} // namespace Engine
