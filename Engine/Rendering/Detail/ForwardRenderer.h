#pragma once

#include "Engine/Rendering/Detail/DrawData.h"
#include "Engine/Rendering/Detail/FrameSettings.h"
#include "Engine/Rendering/Detail/MsaaBuffer.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"
#include "Engine/Rendering/Detail/UiRenderer.h"
#include "Engine/Rendering/Material.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {
class Camera;
class UiCanvas;
} // namespace Engine

namespace Engine::Detail {

struct DeviceCore;
struct RenderLists;
class ShaderProgram;

// Draws cameras: clear, backdrop canvases, then the frame's renderers in ascending render
// queue (blended queues back to front), each toon material with its outline pass when the
// quality level allows it. Scratch lists are kept, so a frame allocates nothing once warm.
class ForwardRenderer {
public:
    explicit ForwardRenderer(DeviceCore& core);

    // Prepares every drawable renderer once for the frame (skin matrices, morphs, uploads).
    void BeginFrame(RenderLists& lists, const FrameSettings& settings);
    void RenderCamera(const Camera& camera, GLuint framebuffer, int width, int height, RenderLists& lists);
    void DrawOverlay(const UiCanvas& canvas, GLuint framebuffer, int width, int height);
    // Clears colour (to opaque black) and depth of the screen's picture.
    void ClearScreen(GLuint framebuffer, int width, int height);

    std::size_t DrawCalls() const { return drawCalls_; }

private:
    struct Item {
        const DrawData* data;
        const Material* material;
        std::uint32_t indexStart;
        std::uint32_t indexCount;
        int queue;
        float depth;
    };
    struct CameraUniforms {
        Matrix4 viewProj;
        Vector3 position;
        Vector3 toLight;
        glm::mat3 viewRotation;
        Vector3 lightColor;
        Vector3 ambientSky;
        Vector3 ambientGround;
    };
    void Draw(const Item& item, bool outline);
    void SetCameraUniforms(ShaderProgram& program);

    DeviceCore& core_;
    FrameSettings settings_;
    UiRenderer ui_;
    MsaaBuffer msaa_;
    Material defaultMaterial_;
    std::vector<DrawData> prepared_;
    std::vector<Item> items_;
    CameraUniforms camera_{};
    std::uint64_t cameraStamp_ = 0;
    std::size_t drawCalls_ = 0;
};

} // namespace Engine::Detail
