#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

struct ImDrawData;

namespace Engine::Detail {

struct DeviceCore;

// Draws the GUI's draw lists with the renderer's GL state cache: alpha blending, scissor per
// command, textures given as the engine's Texture objects.
class ImGuiRenderer {
public:
    explicit ImGuiRenderer(DeviceCore& core);
    void Render(const ImDrawData& data, GLuint framebuffer, int width, int height);

private:
    DeviceCore& core_;
    GlObject vao_;
    GlObject vertices_;
    GlObject indices_;
};

} // namespace Engine::Detail
