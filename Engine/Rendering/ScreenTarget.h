#pragma once

#include <cstdint>
#include <memory>

namespace Engine {

class RenderTexture;
class Runtime;
namespace Detail {
struct DeviceCore;
}

// Where the screen's picture goes: on a headless device an off-screen render texture of the
// Screen's size (the GUI pass and cameras without a target draw there); with an adopted context
// the context's own framebuffer.
class ScreenTarget {
public:
    static ScreenTarget& Of(Runtime& runtime);
    explicit ScreenTarget(Runtime& runtime) : runtime_(runtime) {}

    // The screen's picture; nullptr before the first frame and when the screen is the context's
    // framebuffer.
    const std::shared_ptr<RenderTexture>& Texture() const { return texture_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Render and GUI systems: follow the Screen's size; returns the framebuffer to draw into.
    std::uint32_t Prepare(Detail::DeviceCore& core);

private:
    Runtime& runtime_;
    std::shared_ptr<RenderTexture> texture_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace Engine
