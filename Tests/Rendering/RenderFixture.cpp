/*
 * Implements the shared fixture and the small meshes, materials and textures that the rendering
 * tests build scenes from. A suite creates one headless device, and each test gets its own log
 * capture and runtime on it. Tests add cameras and renderers, run frames and read the camera's
 * target back as a picture. TearDown then destroys the runtime and checks the device and the log
 * for anything left behind.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/Texture2D.h"

namespace RenderTests {

std::unique_ptr<GraphicsDevice> RenderTest::device;

::testing::AssertionResult Near(const Pixel& actual, const Pixel& expected, int tolerance) {
    auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual << " is not within " << tolerance << " of " << expected;
}

void RenderTest::SetUpTestSuite() { device = GraphicsDevice::CreateHeadless(); }

void RenderTest::TearDownTestSuite() { device.reset(); }

void RenderTest::SetUp() {
    // The device outlives single tests, and a test may have created another one meanwhile, so it
    // is made current again before anything uses it.
    device->MakeCurrent();
    log = std::make_unique<LogCapture>();
    runtime = std::make_unique<Runtime>();
    RenderSystem::Install(*runtime, *device);
}

void RenderTest::TearDown() {
    // The runtime goes first, so that what its scene owns is released before live objects are
    // counted; the log stays until its entries have been searched.
    runtime.reset();
    EXPECT_EQ(device->LiveObjects(), 0u) << "GL objects left alive: " << device->LiveObjectsReport();
    for (const auto& entry : log->Entries())
        if (entry.text.find("GL error") != std::string::npos) ADD_FAILURE() << entry.text;
    log.reset();
}

Camera& RenderTest::AddCamera(const Vector3& position, const Vector3& forward, int width, int height,
                              const Vector4& clear) {
    SceneObject& o = runtime->CreateObject("Camera");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetRotation(Math::LookRotation(forward));
    Camera& camera = o.AddComponent<Camera>();
    camera.SetBackgroundColor(clear);
    camera.SetTargetTexture(std::make_shared<RenderTexture>(width, height));
    return camera;
}

MeshRenderer& RenderTest::AddRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                                      const Vector3& position) {
    SceneObject& o = runtime->CreateObject("Renderer");
    o.GetTransform().SetPosition(position);
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.SetMesh(std::move(mesh));
    r.SetMaterial(std::move(material));
    return r;
}

void RenderTest::RunFrames(int frames) {
    // A fixed step of 1/30 s keeps results independent of how fast the machine runs.
    for (int i = 0; i < frames; ++i) runtime->RunFrame(1.0f / 30.0f);
}

Picture RenderTest::Read(const RenderTexture& texture) {
    return {texture.Width(), texture.Height(), ReadPixels(texture)};
}

// The camera must have a target texture, as those from AddCamera do, since the pointer is
// dereferenced unchecked.
Picture RenderTest::Read(const Camera& camera) { return Read(*camera.TargetTexture()); }

std::shared_ptr<Material> RenderTest::Unlit(const Vector4& color, BlendMode blend) {
    auto m = std::make_shared<Material>(ShaderKind::Unlit);
    m->SetColor("_Color", color);
    m->SetBlendMode(blend);
    return m;
}

std::shared_ptr<Mesh> QuadMesh(float width, float height) {
    auto mesh = std::make_shared<Mesh>();
    float x = width / 2, y = height / 2;
    mesh->SetPositions({{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}});
    mesh->SetUv({{0, 1}, {1, 1}, {1, 0}, {0, 0}}); // glTF orientation: v = 0 at the top
    // Two triangles share the diagonal from corner 0 to corner 2, both with the same winding.
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    mesh->AddSubMesh(indices);
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<Mesh> CubeMesh(float size) {
    auto mesh = std::make_shared<Mesh>();
    float h = size / 2;
    std::vector<Vector3> corners;
    // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
    // is therefore (h, -h, h).
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    mesh->SetPositions(corners);
    // Each face counter-clockwise as seen from outside (left-handed: right = up x forward).
    const int faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {1, 0, 4, 5}, {2, 3, 7, 6}};
    // Each face is split along its first and third corners: {0, 1, 3, 2} gives triangles 0, 1, 3
    // and 0, 3, 2, making 36 indices in all.
    std::vector<std::uint32_t> indices;
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint32_t>(f[k]));
    mesh->AddSubMesh(indices);
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<Texture2D> PixelTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
    TextureOptions options;
    // Without mipmaps or filtering a sample returns one texel's exact colour, and clamping keeps
    // the opposite edge from showing at the border.
    options.mipmaps = false;
    options.filter = FilterMode::Point;
    options.wrap = TextureWrapMode::Clamp;
    return std::make_shared<Texture2D>(width, height, rgba, options);
}

} // namespace RenderTests
