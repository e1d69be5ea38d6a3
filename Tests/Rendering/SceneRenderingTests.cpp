#include "RenderFixture.h"

#include "Engine/Rendering/Light.h"
#include "Engine/Rendering/Texture2D.h"

#include <cmath>
#include <utility>

namespace RenderTests {
namespace {

using SceneRenderingTest = RenderTest;

TEST_F(SceneRenderingTest, QuadColourInTheCentreClearColourAtTheCorners) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 64, 48, {0, 0, 1, 1});
    AddRenderer(QuadMesh(0.5f, 0.5f), Unlit({1, 0, 0, 1}));
    RunFrames();
    Picture p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.5f), {255, 0, 0, 255}));
    for (auto [fx, fy] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}})
        EXPECT_TRUE(Near(p.AtFraction(fx, fy), {0, 0, 255, 255})) << fx << "," << fy;
}

TEST_F(SceneRenderingTest, ProjectionKeepsRightAndUpAndTheFieldOfView) {
    // A quad whose height equals the view's height at its distance fills the picture's rows.
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 64, 64, {0, 0, 0, 1});
    camera.SetFieldOfView(60);
    float viewHeight = 2 * 2 * std::tan(30 * Math::Deg2Rad);
    AddRenderer(QuadMesh(0.2f, viewHeight * 0.9f), Unlit({1, 1, 1, 1}));
    // A marker up and to the right (+X, +Y) must land in the picture's top right.
    AddRenderer(QuadMesh(0.1f, 0.1f), Unlit({1, 0, 0, 1}), {0.5f, 0.5f, -0.01f});
    RunFrames();
    Picture p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.07f), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.93f), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.01f), {0, 0, 0, 255}));
    float marker = 0.5f + 0.5f / (2 * 2 * std::tan(30 * Math::Deg2Rad));
    EXPECT_TRUE(Near(p.AtFraction(marker, 1 - marker), {255, 0, 0, 255}));
}

// The importer converts glTF by negating z and keeps each triangle's index order. A triangle
// that is counter-clockwise seen from glTF's +z must then be a front face seen from the
// engine's -z (the mirror image of that viewer), and a back face seen from +z.
struct WindingCase {
    const char* name;
    float cameraZ;
    CullMode cull;
    bool visible;
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const WindingCase& c, std::ostream* os) { *os << c.name; }

class WindingTest : public RenderTest, public ::testing::WithParamInterface<WindingCase> {};

TEST_P(WindingTest, GltfTriangleAfterZNegation) {
    const WindingCase& c = GetParam();
    const Vector3 gltf[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> positions;
    for (const Vector3& v : gltf) positions.push_back({v.x, v.y, -v.z});
    mesh->SetPositions(positions);
    const std::uint32_t indices[] = {0, 1, 2};
    mesh->AddSubMesh(indices);
    auto material = Unlit({1, 1, 1, 1});
    material->SetCullMode(c.cull);
    AddRenderer(mesh, material);
    const Vector3 centroid(1.0f / 3, 1.0f / 3, 0);
    Camera& camera = AddCamera(centroid + Vector3(0, 0, c.cameraZ), {0, 0, -c.cameraZ}, 32, 32, {0, 0, 0, 1});
    RunFrames();
    Pixel centre = Read(camera).AtFraction(0.5f, 0.5f);
    EXPECT_TRUE(Near(centre, c.visible ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindingTest,
                         ::testing::Values(WindingCase{"FromMinusZ", -3, CullMode::Back, true},
                                           WindingCase{"FromPlusZ", 3, CullMode::Back, false},
                                           WindingCase{"FromPlusZNoCulling", 3, CullMode::Off, true},
                                           WindingCase{"FromMinusZFrontCulled", -3, CullMode::Front, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Toon shading: lit colour where the light meets the surface, shade colour plus ambient where it
// does not; the result is written sRGB-encoded.
struct ToonCase {
    const char* name;
    Vector3 lightTravel; // direction the light travels
    int expected;        // grey level of the picture
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const ToonCase& c, std::ostream* os) { *os << c.name; }

class ToonTest : public RenderTest, public ::testing::WithParamInterface<ToonCase> {};

TEST_P(ToonTest, LitAndShadedSides) {
    auto material = std::make_shared<Material>(ShaderKind::Toon);
    material->SetColor("_Color", {1, 1, 1, 1});
    material->SetColor("_ShadeColor", {0.2f, 0.2f, 0.2f, 1});
    AddRenderer(QuadMesh(1, 1), material);
    SceneObject& lightObject = runtime->CreateObject("Light");
    lightObject.GetTransform().SetRotation(Math::LookRotation(GetParam().lightTravel));
    Light& light = lightObject.AddComponent<Light>();
    light.SetAmbientColor(Vector3(0.1f));
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    RunFrames();
    int g = GetParam().expected;
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {g, g, g, 255}, 4));
}

// Shade 0.2 + ambient 0.1 = 0.3 linear, 149 encoded. The quad faces -Z.
INSTANTIATE_TEST_SUITE_P(Cases, ToonTest,
                         ::testing::Values(ToonCase{"LightFromTheFront", {0, 0, 1}, 255},
                                           ToonCase{"LightFromBehind", {0, 0, -1}, 149},
                                           ToonCase{"GrazingFromBehind", {1, 0, -0.02f}, 149},
                                           // N.L = 0.2 is past the step's upper end (0.1 at toony 0.9).
                                           ToonCase{"JustPastTheToonyStep", {-0.98f, 0, 0.2f}, 255}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SceneRenderingTest, RimAndEmissionAddToTheToonColour) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    auto material = [](const char* property, const Vector4& color) {
        auto m = std::make_shared<Material>(ShaderKind::Toon);
        m->SetColor("_Color", {0, 0, 0, 1});
        m->SetColor("_ShadeColor", {0, 0, 0, 1});
        m->SetColor(property, color);
        return m;
    };
    // Lifted by 1, the rim term is full strength even facing the camera.
    auto rim = material("_RimColor", {1, 0, 0, 1});
    rim->SetFloat("_RimLift", 1);
    MeshRenderer& r = AddRenderer(QuadMesh(1, 1), rim);
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {255, 0, 0, 255}));
    r.SetMaterial(material("_EmissionColor", {0, 0.2f, 0, 1}));
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 124, 0, 255}));
}

TEST_F(SceneRenderingTest, CutoutDiscardsBelowTheCutoffAndBlendingMixesBackToFront) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 64, 32, {0, 0, 1, 1});
    // Left texel alpha 0.2, right texel alpha 1.
    auto texture = PixelTexture(2, 1, {255, 255, 255, 51, 255, 255, 255, 255});
    auto cutout = Unlit({0, 1, 0, 1}, BlendMode::Cutout);
    cutout->SetTexture("_MainTex", texture);
    cutout->SetFloat("_Cutoff", 0.5f);
    AddRenderer(QuadMesh(3.0f, 0.6f), cutout, {0, 0.5f, 0});

    // Two half-transparent quads; the nearer one must end up on top whatever the list order.
    AddRenderer(QuadMesh(0.4f, 0.6f), Unlit({1, 0, 0, 0.5f}, BlendMode::Transparent), {0, -0.5f, -0.5f});
    AddRenderer(QuadMesh(2.4f, 0.6f), Unlit({0, 1, 0, 0.5f}, BlendMode::Transparent), {0, -0.5f, 0});
    RunFrames();
    Picture p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(0.35f, 0.28f), {0, 0, 255, 255})) << "cut out";
    EXPECT_TRUE(Near(p.AtFraction(0.65f, 0.28f), {0, 255, 0, 255})) << "kept";
    // Green over blue, then red over that: (0.5, 0.25, 0.25) of 255.
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.72f), {128, 64, 64, 255}, 4));
    // Green over blue only.
    EXPECT_TRUE(Near(p.AtFraction(0.3f, 0.72f), {0, 128, 128, 255}, 4));
}

// Two opaque quads in one place: the one added later shows, whichever material lies lower in
// memory (the order once followed the materials' addresses, which differ from run to run).
TEST_F(SceneRenderingTest, CoincidentOpaqueSurfacesShowTheLaterRendererWhateverTheMaterialsAddresses) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 16, {0, 0, 0, 1});
    camera.SetFieldOfView(90); // the view is 8 wide at the quads, their centres a quarter in
    for (const float x : {-2.0f, 2.0f}) {
        auto a = Unlit({1, 0, 0, 1});
        auto b = Unlit({1, 0, 0, 1});
        // The left pair adds the lower address first, the right pair the higher one.
        auto [first, second] = (a.get() < b.get()) == (x < 0) ? std::pair{a, b} : std::pair{b, a};
        second->SetColor("_Color", {0, 1, 0, 1});
        AddRenderer(QuadMesh(3, 3), first, {x, 0, 0});
        AddRenderer(QuadMesh(3, 3), second, {x, 0, 0});
    }
    RunFrames();
    Picture p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(0.25f, 0.5f), {0, 255, 0, 255})) << "lower address first";
    EXPECT_TRUE(Near(p.AtFraction(0.75f, 0.5f), {0, 255, 0, 255})) << "higher address first";
}

TEST_F(SceneRenderingTest, DisabledRenderersAndInactiveObjectsDoNotDraw) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16, {0, 0, 0, 1});
    MeshRenderer& r = AddRenderer(QuadMesh(1, 1), Unlit({1, 1, 1, 1}));
    r.SetEnabled(false);
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 0, 0, 255}));
    r.SetEnabled(true);
    r.Owner().SetActive(false);
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 0, 0, 255}));
    r.Owner().SetActive(true);
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {255, 255, 255, 255}));
}

TEST_F(SceneRenderingTest, MaterialTextureUsesGltfUvOrientation) {
    // Top row red, bottom row green, as decoded from a file.
    auto texture = PixelTexture(1, 2, {255, 0, 0, 255, 0, 255, 0, 255});
    auto material = Unlit({1, 1, 1, 1});
    material->SetTexture("_MainTex", texture);
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 32);
    AddRenderer(QuadMesh(2, 2), material);
    RunFrames();
    Picture p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.25f), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.75f), {0, 255, 0, 255}));
}

} // namespace
} // namespace RenderTests

namespace RenderTests {
namespace {

// Objects the device makes on demand in the middle of a draw (its white texture, samplers,
// programs) must not disturb the bindings already made for that draw. A fresh device has
// none of them yet.
TEST_F(SceneRenderingTest, FirstFrameOnAFreshDeviceDrawsItsTextures) {
    runtime.reset();
    {
        auto fresh = GraphicsDevice::CreateHeadless();
        runtime = std::make_unique<Runtime>();
        RenderSystem::Install(*runtime, *fresh);
        auto material = std::make_shared<Material>(ShaderKind::Toon);
        material->SetTexture("_MainTex", PixelTexture(1, 1, {255, 0, 0, 255}));
        // Emission without a map samples the device's white texture, made during this draw.
        material->SetColor("_EmissionColor", {0, 0, 0.2f, 1});
        Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16, {0, 0, 0, 1});
        AddRenderer(QuadMesh(1, 1), material);
        RunFrames();
        EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {255, 0, 124, 255}));
        runtime.reset();
    }
    device->MakeCurrent();
    runtime = std::make_unique<Runtime>();
}

} // namespace
} // namespace RenderTests
