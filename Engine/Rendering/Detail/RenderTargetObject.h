#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <memory>
#include <string>

namespace Engine::Detail {

struct DeviceCore;

// The GL objects behind a RenderTexture: an RGBA8 colour texture and an optional depth
// renderbuffer attached to one framebuffer.
struct RenderTargetObject {
    // depthBits 0, 16 or 24 (checked by the caller). Returns nullptr with the reason in `why`
    // when GL refuses the framebuffer.
    static std::unique_ptr<RenderTargetObject> Make(DeviceCore& core, int width, int height, int depthBits,
                                                    std::string& why);

    GlObject color;
    GlObject depth;
    GlObject framebuffer;
};

} // namespace Engine::Detail
