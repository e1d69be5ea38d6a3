/*
 * Copies a render texture's pixels to CPU memory through its framebuffer, then mirrors the rows in
 * place. The earlier framebuffer binding is not restored.
 */
#include "Engine/Rendering/ReadPixels.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/RenderTexture.h"

#include <algorithm>
#include <cstring>

namespace Engine {

std::vector<std::uint8_t> ReadPixels(const RenderTexture& texture) {
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core || texture.FramebufferName() == 0) return {};
    const std::size_t w = static_cast<std::size_t>(texture.Width()), h = static_cast<std::size_t>(texture.Height());
    // An RGBA row is a multiple of 4 bytes long, so GL's default pack alignment adds no padding.
    std::vector<std::uint8_t> pixels(w * h * 4);
    core->state.EnsureBaseline();
    core->state.BindFramebuffer(texture.FramebufferName());
    GL_CALL(glReadPixels(0, 0, texture.Width(), texture.Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
    // GL reads bottom row first.
    std::vector<std::uint8_t> row(w * 4);
    // With h = 5, rows 0 and 4 swap, then 1 and 3; row 2 stays.
    for (std::size_t y = 0; y < h / 2; ++y) {
        std::uint8_t* a = &pixels[y * w * 4];
        std::uint8_t* b = &pixels[(h - 1 - y) * w * 4];
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
    return pixels;
}

} // namespace Engine
