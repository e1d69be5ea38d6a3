#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

namespace Engine::Detail {

struct DeviceCore;

// Multisampled colour and depth renderbuffers that a camera draws into when the quality level
// asks for MSAA; resolved into the camera's target afterwards.
class MsaaBuffer {
public:
    // (Re)makes the buffers when size or samples differ; returns the framebuffer to draw into,
    // or 0 when GL refuses it.
    GLuint Ensure(DeviceCore& core, int width, int height, int samples);
    // Copies the resolved colour into `target` and drops the multisampled contents.
    void Resolve(DeviceCore& core, GLuint target);

private:
    GlObject framebuffer_;
    GlObject color_;
    GlObject depth_;
    int width_ = 0;
    int height_ = 0;
    int samples_ = 0;
};

} // namespace Engine::Detail
