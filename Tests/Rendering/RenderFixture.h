#pragma once

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/MeshRenderer.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Rendering/Texture2D.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <vector>

namespace RenderTests {

using namespace Engine;

struct Pixel {
    int r, g, b, a;
};
inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// A read-back picture; (x, y) from the top left.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Pixel At(int x, int y) const {
        const std::uint8_t* p =
            &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // At a position given as fractions of the picture (0,0 top left).
    Pixel AtFraction(float fx, float fy) const {
        return At(static_cast<int>(fx * (width - 1) + 0.5f), static_cast<int>(fy * (height - 1) + 0.5f));
    }
};

::testing::AssertionResult Near(const Pixel& actual, const Pixel& expected, int tolerance = 3);

// One headless device for the suite; a fresh runtime with the render system per test. Every
// test ends with no GL object alive and no GL error logged.
class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A camera at `position` looking along `forward`, drawing into a new target.
    Camera& AddCamera(const Vector3& position, const Vector3& forward, int width = 64, int height = 64,
                      const Vector4& clear = {0, 0, 1, 1});
    // A rigid mesh on a new object.
    MeshRenderer& AddRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                              const Vector3& position = Vector3(0));

    void RunFrames(int frames = 1);
    Picture Read(const RenderTexture& texture);
    Picture Read(const Camera& camera);

    static std::shared_ptr<Material> Unlit(const Vector4& color, BlendMode blend = BlendMode::Opaque);

    static std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<LogCapture> log;
};

// A w x h quad in the XY plane at z = 0, counter-clockwise seen from -Z (a camera at z < 0
// looking along +Z sees its front).
std::shared_ptr<Mesh> QuadMesh(float width, float height);
// A cube of edge `size` centred on the origin: 8 shared corners, smooth normals, fronts outside.
std::shared_ptr<Mesh> CubeMesh(float size);

// A 2D texture from RGBA bytes, point filtered, no mipmaps.
std::shared_ptr<Texture2D> PixelTexture(int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace RenderTests
