#pragma once

#include "Engine/Rendering/Texture.h"

#include <cstdint>
#include <memory>

namespace Engine {

namespace Detail {
struct RenderTargetObject;
}

// An off-screen target: an RGBA8 colour texture (8 bits per channel) and a depth
// renderbuffer behind one framebuffer. Its native handle is the colour texture's GL name.
// Rendered pictures are bottom-up: texture row 0 is the bottom of the picture.
class RenderTexture : public Texture {
public:
    // depthBits: 0 (none), 16 or 24. A size or depth GL cannot make fails at Create(), which
    // logs it once; such a target draws nothing.
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture() override;

    // Makes the GL objects on the current device now (otherwise on first use). Returns false
    // when there is no device, or (logged once) when the size or the framebuffer is refused.
    bool Create();
    bool IsCreated() const;
    // Frees the GL objects; Create() makes them again.
    void Release();
    void Destroy() override { Release(); }

    int DepthBits() const { return depthBits_; }
    std::uint32_t GlName() const override;
    std::uint32_t FramebufferName() const;
    bool BottomUp() const override { return true; }

private:
    std::unique_ptr<Detail::RenderTargetObject> gpu_;
    int depthBits_;
    bool failed_ = false;
};

} // namespace Engine
