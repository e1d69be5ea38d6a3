#pragma once

#include "Engine/Rendering/Detail/DrawData.h"
#include "Engine/Rendering/Detail/FrameSettings.h"
#include "Engine/Rendering/Detail/MsaaBuffer.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"
#include "Engine/Rendering/Detail/UiRenderer.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/RenderSystem.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {
class Camera;
class Renderer;
class UiCanvas;
} // namespace Engine

namespace Engine::Detail {

struct DeviceCore;
struct RenderLists;
class ShaderProgram;

// Draws cameras: clear, backdrop canvases, then the frame's renderers in ascending render
// queue (opaque near first, blended back to front), each toon material with its outline pass
// when the quality level allows it (the unblended ones' after all their surfaces). Scratch lists
// are kept, so a frame allocates nothing once warm.
class ForwardRenderer {
public:
    explicit ForwardRenderer(DeviceCore& core);

    // Prepares every drawable renderer once for the frame (skin matrices, morphs, uploads).
    void BeginFrame(RenderLists& lists, const FrameSettings& settings);
    void RenderCamera(const Camera& camera, GLuint framebuffer, int width, int height, RenderLists& lists);
    void DrawOverlay(const UiCanvas& canvas, GLuint framebuffer, int width, int height);
    // Clears colour (to opaque black) and depth of the screen's picture.
    void ClearScreen(GLuint framebuffer, int width, int height);
    // The pieces of the renderer's first draw, done ahead so that its first frame leaves the
    // driver nothing to do (a driver finishes a program for the state of its first draw):
    // WarmUpParts per submesh; part 0 prepares the renderer as a frame would (morph copy, skin
    // matrices), 1 and 2 compile its programs (surface, outline; Waiting while one links in the
    // background), 3 and 4 draw a triangle of it with them into `framebuffer`. The outline parts
    // do nothing for a material without one (whatever the quality level, which can turn outlines
    // on later). Done when there is no such submesh.
    static constexpr std::size_t WarmUpParts = 5;
    WarmUpProgress WarmUp(Renderer& renderer, std::size_t subMesh, std::size_t part, GLuint framebuffer, int width,
                          int height);

    std::size_t DrawCalls() const { return drawCalls_; }

private:
    struct Item {
        const DrawData* data;
        const Material* material;
        std::uint32_t indexStart;
        std::uint32_t indexCount;
        int queue;
        float depth;
        std::size_t order; // in the frame's list of renderers and their submeshes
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
