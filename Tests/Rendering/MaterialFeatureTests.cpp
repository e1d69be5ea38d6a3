#include "RenderFixture.h"

#include "Engine/Rendering/Light.h"
#include "Engine/Rendering/QualitySettings.h"
#include "Engine/Rendering/ShaderWarmUp.h"
#include "Engine/Rendering/Tangents.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace RenderTests {
namespace {

std::shared_ptr<Texture2D> Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return PixelTexture(1, 1, {r, g, b, a});
}

// A normal map texel for the tangent-space direction d (unit length).
std::shared_ptr<Texture2D> NormalTexel(const Vector3& d) {
    auto encode = [](float c) { return static_cast<std::uint8_t>(std::lround((c * 0.5f + 0.5f) * 255.0f)); };
    return Solid(encode(d.x), encode(d.y), encode(d.z));
}
const Vector3 TiltedUp = glm::normalize(Vector3(0, 0.8f, 0.6f)); // towards the picture's top

int LargestDifference(const Pixel& a, const Pixel& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

SceneObject& AddLight(Runtime& runtime, const Vector3& travel, const Vector3& colour, const Vector3& sky,
                      const Vector3& ground) {
    SceneObject& o = runtime.CreateObject("Light");
    o.GetTransform().SetRotation(Math::LookRotation(travel));
    Light& light = o.AddComponent<Light>();
    light.SetColor(colour);
    light.SetAmbientGradient(sky, ground);
    return o;
}

// One material feature: `base` sets up all three pictures, `on` puts the feature to work, `off`
// keeps it in the material while its mask or weight says no.
struct FeatureCase {
    const char* name;
    ShaderKind kind;
    Vector3 lightTravel;
    std::function<void(Material&)> base;
    std::function<void(Material&)> on;
    std::function<void(Material&)> off;
    Vector3 lightColour{1.0f};
    float pitch = 0.0f; // degrees the quad turns about X, to give its normal a vertical part
    Vector3 sky{0.1f};
    Vector3 ground{0.1f};
};

void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

class MaterialFeatureTest : public RenderTest, public ::testing::WithParamInterface<FeatureCase> {};

// A quad facing the camera, tangents made from its UVs; the centre pixel with the feature on
// differs from the plain material's, with the feature off it does not.
TEST_P(MaterialFeatureTest, ChangesThePictureOnlyWhereItsMaskOrWeightSaysSo) {
    const FeatureCase& c = GetParam();
    auto quad = QuadMesh(1, 1);
    quad->RecalculateTangents();
    auto make = [&](const std::function<void(Material&)>& feature) {
        auto m = std::make_shared<Material>(c.kind);
        m->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
        m->SetColor("_ShadeColor", {0.1f, 0.1f, 0.1f, 1});
        m->SetFloat("_Metallic", 0);
        if (c.base) c.base(*m);
        if (feature) feature(*m);
        return m;
    };
    MeshRenderer& r = AddRenderer(quad, make(nullptr));
    r.GetTransform().SetRotation(Math::FromEuler({c.pitch, 0, 0}));
    AddLight(*runtime, c.lightTravel, c.lightColour, c.sky, c.ground);
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    auto centre = [&] {
        RunFrames();
        return Read(camera).AtFraction(0.5f, 0.5f);
    };
    const Pixel plain = centre();
    r.SetMaterial(make(c.on));
    const Pixel on = centre();
    r.SetMaterial(make(c.off));
    const Pixel off = centre();
    EXPECT_GT(LargestDifference(on, plain), 12) << "on " << on << ", plain " << plain;
    EXPECT_LE(LargestDifference(off, plain), 2) << "off " << off << ", plain " << plain;
}

const Vector3 FromTheFront{0, 0, 1}; // the light travels along the view
const Vector3 FromBehind{0, 0, -1};
// From above and behind the quad: its own normal is in shade, one bent up is lit.
const Vector3 FromAboveBehind = glm::normalize(Vector3(0, -0.8f, -0.6f));

INSTANTIATE_TEST_SUITE_P(
    Toon, MaterialFeatureTest,
    ::testing::Values(FeatureCase{"Matcap", ShaderKind::Toon, FromTheFront, nullptr,
                                  [](Material& m) { m.SetTexture("_SphereAdd", Solid(0, 120, 0)); },
                                  [](Material& m) { m.SetTexture("_SphereAdd", Solid(0, 0, 0)); }},
                      FeatureCase{"NormalMap", ShaderKind::Toon, FromAboveBehind, nullptr,
                                  [](Material& m) { m.SetTexture("_BumpMap", NormalTexel(TiltedUp)); },
                                  [](Material& m) {
                                      m.SetTexture("_BumpMap", NormalTexel({0, 0, 1}));
                                  }},
                      FeatureCase{"NormalMapScale", ShaderKind::Toon, FromAboveBehind,
                                  [](Material& m) {
                                      m.SetTexture("_BumpMap", NormalTexel(TiltedUp));
                                      m.SetFloat("_BumpScale", 0);
                                  },
                                  [](Material& m) { m.SetFloat("_BumpScale", 1); },
                                  [](Material& m) { m.SetFloat("_BumpScale", 0); }},
                      FeatureCase{"ShadingGradeRate", ShaderKind::Toon, FromTheFront,
                                  [](Material& m) {
                                      m.SetTexture("_ShadingGradeTexture", Solid(0, 0, 0));
                                      m.SetFloat("_ShadingGradeRate", 0);
                                  },
                                  [](Material& m) { m.SetFloat("_ShadingGradeRate", 1); },
                                  [](Material& m) { m.SetFloat("_ShadingGradeRate", 0); }},
                      FeatureCase{"ShadingGradeTexture", ShaderKind::Toon, FromTheFront, nullptr,
                                  [](Material& m) { m.SetTexture("_ShadingGradeTexture", Solid(0, 0, 0)); },
                                  [](Material& m) { m.SetTexture("_ShadingGradeTexture", Solid(255, 255, 255)); }},
                      // Light from behind leaves N.L at -1; a shift of 1.5 carries it past the toon step.
                      FeatureCase{"ShadingShiftTexture", ShaderKind::Toon, FromBehind,
                                  [](Material& m) { m.SetFloat("_ShadingShiftTextureScale", 1.5f); },
                                  [](Material& m) { m.SetTexture("_ShadingShiftTexture", Solid(255, 255, 255)); },
                                  [](Material& m) { m.SetTexture("_ShadingShiftTexture", Solid(0, 0, 0)); }},
                      FeatureCase{"ReceiveShadowTexture", ShaderKind::Toon, FromBehind, nullptr,
                                  [](Material& m) { m.SetTexture("_ReceiveShadowTexture", Solid(0, 0, 0)); },
                                  [](Material& m) { m.SetTexture("_ReceiveShadowTexture", Solid(255, 255, 255)); }},
                      FeatureCase{"ReceiveShadowRate", ShaderKind::Toon, FromBehind, nullptr,
                                  [](Material& m) { m.SetFloat("_ReceiveShadowRate", 0.3f); },
                                  [](Material& m) { m.SetFloat("_ReceiveShadowRate", 1); }},
                      FeatureCase{"LightColorAttenuation", ShaderKind::Toon, FromTheFront, nullptr,
                                  [](Material& m) { m.SetFloat("_LightColorAttenuation", 1); },
                                  [](Material& m) { m.SetFloat("_LightColorAttenuation", 0); },
                                  Vector3(1.0f, 0.3f, 0.3f)},
                      // Facing down towards a dark ground under a bright sky, in shade.
                      FeatureCase{"IndirectLightIntensity", ShaderKind::Toon, FromBehind,
                                  [](Material& m) { m.SetFloat("_IndirectLightIntensity", 0); },
                                  [](Material& m) { m.SetFloat("_IndirectLightIntensity", 1); },
                                  [](Material& m) { m.SetFloat("_IndirectLightIntensity", 0); }, Vector3(1.0f), 50.0f,
                                  Vector3(0.6f), Vector3(0.0f)},
                      // Without its own texture the shade samples the main one, once.
                      FeatureCase{"ShadeTexture", ShaderKind::Toon, FromBehind, nullptr,
                                  [](Material& m) { m.SetTexture("_ShadeTexture", Solid(0, 255, 0)); },
                                  [](Material& m) { m.SetTexture("_ShadeTexture", Solid(255, 255, 255)); }},
                      FeatureCase{"Rim", ShaderKind::Toon, FromTheFront, nullptr,
                                  [](Material& m) {
                                      m.SetColor("_RimColor", {0, 0, 0.5f, 1});
                                      m.SetFloat("_RimLift", 1);
                                  },
                                  [](Material& m) {
                                      m.SetColor("_RimColor", {0, 0, 0.5f, 1});
                                      m.SetFloat("_RimLift", 1);
                                      m.SetTexture("_RimTexture", Solid(0, 0, 0));
                                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    MetallicRoughness, MaterialFeatureTest,
    ::testing::Values(FeatureCase{"Metallic", ShaderKind::Pbr, FromTheFront, nullptr,
                                  [](Material& m) { m.SetFloat("_Metallic", 1); },
                                  [](Material& m) {
                                      m.SetFloat("_Metallic", 1);
                                      m.SetTexture("_MetallicGlossMap", Solid(0, 255, 0)); // metallic (blue) 0
                                  }},
                      FeatureCase{"Roughness", ShaderKind::Pbr, FromTheFront, nullptr,
                                  [](Material& m) { m.SetFloat("_Roughness", 0.2f); },
                                  [](Material& m) { m.SetTexture("_MetallicGlossMap", Solid(0, 255, 0)); }},
                      FeatureCase{"RoughnessFromTheTexture", ShaderKind::Pbr, FromTheFront, nullptr,
                                  [](Material& m) { m.SetTexture("_MetallicGlossMap", Solid(0, 50, 0)); },
                                  [](Material& m) { m.SetTexture("_MetallicGlossMap", Solid(0, 255, 0)); }},
                      FeatureCase{"Occlusion", ShaderKind::Pbr, FromBehind,
                                  [](Material& m) {
                                      m.SetTexture("_OcclusionMap", Solid(0, 0, 0));
                                      m.SetFloat("_OcclusionStrength", 0);
                                  },
                                  [](Material& m) { m.SetFloat("_OcclusionStrength", 1); },
                                  [](Material& m) { m.SetFloat("_OcclusionStrength", 0); }, Vector3(1.0f), 0.0f,
                                  Vector3(0.3f), Vector3(0.3f)},
                      FeatureCase{"Emission", ShaderKind::Pbr, FromTheFront, nullptr,
                                  [](Material& m) {
                                      m.SetColor("_EmissionColor", {0, 0.3f, 0, 1});
                                  },
                                  [](Material& m) {
                                      m.SetColor("_EmissionColor", {0, 0.3f, 0, 1});
                                      m.SetTexture("_EmissionMap", Solid(0, 0, 0));
                                  }},
                      FeatureCase{"NormalMap", ShaderKind::Pbr, FromAboveBehind, nullptr,
                                  [](Material& m) { m.SetTexture("_BumpMap", NormalTexel(TiltedUp)); },
                                  [](Material& m) {
                                      m.SetTexture("_BumpMap", NormalTexel({0, 0, 1}));
                                  }},
                      FeatureCase{"AlphaMask", ShaderKind::Pbr, FromTheFront,
                                  [](Material& m) { m.SetBlendMode(BlendMode::Cutout); },
                                  [](Material& m) { m.SetTexture("_MainTex", Solid(255, 255, 255, 100)); },
                                  [](Material& m) { m.SetTexture("_MainTex", Solid(255, 255, 255, 160)); }},
                      FeatureCase{"AlphaBlend", ShaderKind::Pbr, FromTheFront,
                                  [](Material& m) { m.SetBlendMode(BlendMode::Transparent); },
                                  [](Material& m) {
                                      m.SetColor("_Color", {0.5f, 0.5f, 0.5f, 0.5f});
                                  },
                                  [](Material& m) {
                                      m.SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
                                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

using MaterialRenderingTest = RenderTest;

// The matcap is looked up by the normal's direction across the view: a surface turned to the
// view's right samples the matcap's right, one turned up samples its top.
TEST_F(MaterialRenderingTest, MatcapFollowsTheViewSpaceNormal) {
    // Left half green, right half red; top half blue, bottom half black.
    auto horizontal = PixelTexture(2, 1, {0, 255, 0, 255, 255, 0, 0, 255});
    auto vertical = PixelTexture(1, 2, {0, 0, 255, 255, 0, 0, 0, 255});
    struct Turn {
        const char* name;
        Vector3 euler; // of the quad, whose own normal faces the camera
        std::shared_ptr<Texture2D> matcap;
        Pixel expected;
    };
    const Turn turns[] = {
        {"right", {0, -40, 0}, horizontal, {255, 0, 0, 255}},
        {"left", {0, 40, 0}, horizontal, {0, 255, 0, 255}},
        {"up", {40, 0, 0}, vertical, {0, 0, 255, 255}},
        {"down", {-40, 0, 0}, vertical, {0, 0, 0, 255}},
    };
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    auto material = std::make_shared<Material>(ShaderKind::Toon);
    material->SetColor("_Color", {0, 0, 0, 1});
    material->SetColor("_ShadeColor", {0, 0, 0, 1});
    MeshRenderer& r = AddRenderer(QuadMesh(1, 1), material);
    for (const Turn& t : turns) {
        material->SetTexture("_SphereAdd", t.matcap);
        r.GetTransform().SetRotation(Math::FromEuler(t.euler));
        RunFrames();
        EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), t.expected, 4)) << t.name;
    }
}

// glTF's tangent convention: cross(normal, tangent) * w points up the picture (-v). Tangents
// the mesh brings are used as given; the generated ones follow the same rule.
TEST_F(MaterialRenderingTest, NormalMapsUseTheMeshTangentsOrGenerateThem) {
    auto quad = QuadMesh(1, 1);
    const auto generated = ComputeTangents(quad->Positions(), quad->Normals(), quad->Uv(), quad->Indices());
    for (const Vector4& t : generated) {
        EXPECT_NEAR(t.x, 1.0f, 1e-5f);
        // The quad faces -Z, +v runs down the picture: up is cross(-Z, +X) * w = +Y for w = -1.
        EXPECT_EQ(t.w, -1.0f);
    }
    struct Frame {
        const char* name;
        float w;
        bool lit;
    };
    AddLight(*runtime, FromAboveBehind, Vector3(1.0f), Vector3(0.0f), Vector3(0.0f));
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    auto material = std::make_shared<Material>(ShaderKind::Toon);
    material->SetColor("_ShadeColor", {0, 0, 0, 1});
    material->SetTexture("_BumpMap", NormalTexel(TiltedUp));
    MeshRenderer& r = AddRenderer(quad, material);
    // Bent up towards the light, the normal is lit; with a mirrored frame it bends down into shade.
    for (const Frame& f : {Frame{"as made", -1.0f, true}, Frame{"mirrored", 1.0f, false}}) {
        quad->SetTangents(std::vector<Vector4>(4, Vector4(1, 0, 0, f.w)));
        RunFrames();
        EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), f.lit ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}))
            << f.name;
    }
    // Without tangents the map cannot be placed and is left out: the quad stays in shade.
    quad->SetTangents({});
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 0, 0, 255}));
    r.SetEnabled(false);
}

// UV scroll and rotation run on the stage clock and move only where the mask's red says so.
TEST_F(MaterialRenderingTest, UvAnimationFollowsTheClockWithinItsMask) {
    // Quadrants red, green / blue, white, repeating.
    auto quadrants = PixelTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    quadrants->SetWrapMode(TextureWrapMode::Repeat);
    auto leftOnly = PixelTexture(2, 1, {255, 255, 255, 255, 0, 0, 0, 255});
    struct Motion {
        const char* name;
        const char* property;
        float perSecond;
    };
    for (const Motion& motion : {Motion{"scroll u", "_UvAnimScrollX", 0.5f}, Motion{"scroll v", "_UvAnimScrollY", 0.5f},
                                 Motion{"rotation", "_UvAnimRotation", 0.25f}}) {
        SCOPED_TRACE(motion.name);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        RenderSystem::Install(*runtime, *device);
        auto material = Unlit({1, 1, 1, 1});
        material->SetKind(ShaderKind::Toon);
        material->SetColor("_ShadeColor", {1, 1, 1, 1});
        material->SetTexture("_MainTex", quadrants);
        material->SetTexture("_UvAnimMaskTexture", leftOnly);
        material->SetFloat(motion.property, motion.perSecond);
        AddRenderer(QuadMesh(2, 2), material);
        Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 32);
        RunFrames();
        const Picture before = Read(camera);
        RunFrames(30); // one second later
        const Picture after = Read(camera);
        EXPECT_GT(LargestDifference(before.AtFraction(0.3f, 0.3f), after.AtFraction(0.3f, 0.3f)), 100) << "masked in";
        EXPECT_TRUE(Near(after.AtFraction(0.7f, 0.3f), before.AtFraction(0.7f, 0.3f), 2)) << "masked out";
    }
}

// A cube with a world-space outline; its corners' UVs put the left ones on the width texture's
// white half and the right ones on its black half.
class OutlineTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        cube_ = CubeMesh(1);
        std::vector<Vector2> uv;
        for (const Vector3& p : cube_->Positions()) uv.push_back({p.x < 0 ? 0.25f : 0.75f, 0.5f});
        cube_->SetUv(uv);
        material_ = std::make_shared<Material>(ShaderKind::Toon);
        material_->SetColor("_Color", {0, 1, 0, 1});
        material_->SetColor("_ShadeColor", {0, 1, 0, 1});
        material_->SetFloat("_OutlineWidthMode", 1);
        material_->SetFloat("_OutlineWidth", 8);
        material_->SetColor("_OutlineColor", {1, 1, 1, 1});
        AddRenderer(cube_, material_);
        AddLight(*runtime, FromTheFront, Vector3(1.0f), Vector3(0.0f), Vector3(0.0f));
        camera_ = &AddCamera({0, 0, -3}, {0, 0, 1}, 64, 64, {0, 0, 0, 1});
    }
    void TearDown() override {
        cube_.reset();
        material_.reset();
        RenderTest::TearDown();
    }
    // Pixels of the middle row left and right of the cube that match `colour`.
    std::pair<int, int> Count(const Pixel& colour) {
        RunFrames();
        const Picture p = Read(*camera_);
        int left = 0, right = 0;
        for (int x = 0; x < p.width; ++x)
            if (Near(p.At(x, p.height / 2), colour, 8)) (x < p.width / 2 ? left : right)++;
        return {left, right};
    }
    std::shared_ptr<Mesh> cube_;
    std::shared_ptr<Material> material_;
    Camera* camera_ = nullptr;
};

TEST_F(OutlineTest, WidthTextureScalesTheOutlineWhereItIsRed) {
    const Pixel white{255, 255, 255, 255};
    const auto [left, right] = Count(white);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    material_->SetTexture("_OutlineWidthTexture", PixelTexture(2, 1, {255, 0, 0, 255, 0, 0, 0, 255}));
    const auto [maskedLeft, maskedRight] = Count(white);
    EXPECT_EQ(maskedLeft, left) << "full width where red is 1";
    EXPECT_EQ(maskedRight, 0) << "none where red is 0";
}

TEST_F(OutlineTest, MixedColourModeTakesTheSurfaceColour) {
    const Pixel white{255, 255, 255, 255}, green{0, 255, 0, 255};
    const int fixed = Count(white).first;
    EXPECT_GT(fixed, 0);
    material_->SetFloat("_OutlineColorMode", 1);
    material_->SetFloat("_OutlineLightingMix", 1);
    EXPECT_EQ(Count(white).first, 0);
    const int cube = [&] {
        material_->SetFloat("_OutlineWidthMode", 0);
        return Count(green).first;
    }();
    material_->SetFloat("_OutlineWidthMode", 1);
    EXPECT_GE(Count(green).first, cube + fixed - 2) << "the outline is drawn in the cube's own colour";
    material_->SetFloat("_OutlineLightingMix", 0);
    EXPECT_EQ(Count(white).first, fixed) << "lighting mix 0 keeps the outline colour";
}

// A white dielectric under a light of 1 shows about what a white toon surface shows, so both
// kinds sit together on one avatar.
TEST_F(MaterialRenderingTest, MetallicRoughnessSharesTheToonShadersLightUnits) {
    AddLight(*runtime, FromTheFront, Vector3(1.0f), Vector3(0.0f), Vector3(0.0f));
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    auto pbr = std::make_shared<Material>(ShaderKind::Pbr);
    pbr->SetFloat("_Metallic", 0);
    auto toon = std::make_shared<Material>(ShaderKind::Toon);
    toon->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
    pbr->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
    MeshRenderer& r = AddRenderer(QuadMesh(1, 1), toon);
    RunFrames();
    const Pixel toonPixel = Read(camera).AtFraction(0.5f, 0.5f);
    r.SetMaterial(pbr);
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), toonPixel, 8));
}

// A sphere in metallic-roughness is lit on the light's side and falls off away from it; double
// sided, a surface seen from behind is lit like its front.
TEST_F(MaterialRenderingTest, MetallicRoughnessIsLitByDirectionAndTwoSided) {
    auto sphere = std::make_shared<Mesh>();
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    const int rings = 24, segments = 48;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float theta = 3.14159265f * float(i) / rings, phi = 6.2831853f * float(j) / segments;
            positions.push_back(
                0.5f * Vector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
            uv.push_back({float(j) / segments, float(i) / rings});
        }
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t a = std::uint32_t(i * (segments + 1) + j), b = a + 1,
                                c = a + std::uint32_t(segments + 1), d = c + 1;
            for (std::array<std::uint32_t, 3> t : {std::array{a, c, b}, std::array{b, c, d}}) {
                // Fronts counter-clockwise seen from outside: the outward normal is (c - a) x (b - a).
                const Vector3 n = glm::cross(positions[t[2]] - positions[t[0]], positions[t[1]] - positions[t[0]]);
                if (glm::dot(n, positions[t[0]] + positions[t[1]] + positions[t[2]]) < 0) std::swap(t[1], t[2]);
                indices.insert(indices.end(), t.begin(), t.end());
            }
        }
    sphere->SetPositions(positions);
    sphere->SetUv(uv);
    sphere->AddSubMesh(indices);
    std::vector<Vector3> normals;
    for (const Vector3& p : positions) normals.push_back(glm::normalize(p));
    sphere->SetNormals(normals);

    // From the front left: the normal facing it is lit fully, the middle less, the right side least.
    AddLight(*runtime, glm::normalize(Vector3(1, 0, 1)), Vector3(1.0f), Vector3(0.05f), Vector3(0.05f));
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 64, 64, {0, 0, 0, 1});
    auto material = std::make_shared<Material>(ShaderKind::Pbr);
    material->SetFloat("_Metallic", 0);
    AddRenderer(sphere, material);
    RunFrames();
    const Picture p = Read(camera);
    const Pixel lit = p.AtFraction(0.38f, 0.5f), middle = p.AtFraction(0.5f, 0.5f), away = p.AtFraction(0.62f, 0.5f);
    EXPECT_GT(lit.r, middle.r + 15);
    EXPECT_GT(middle.r, away.r + 40);
    EXPECT_GT(p.AtFraction(0.72f, 0.5f).r, 0) << "the ambient term lifts the side away from the light";

    // A quad seen from behind: culled single-sided, lit from the viewer's side when double-sided.
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    RenderSystem::Install(*runtime, *device);
    AddLight(*runtime, {0, 0, -1}, Vector3(1.0f), Vector3(0.0f), Vector3(0.0f));
    Camera& behind = AddCamera({0, 0, 2}, {0, 0, -1}, 16, 16, {0, 0, 1, 1});
    auto twoSided = std::make_shared<Material>(ShaderKind::Pbr);
    twoSided->SetFloat("_Metallic", 0);
    MeshRenderer& r = AddRenderer(QuadMesh(1, 1), twoSided);
    RunFrames();
    EXPECT_TRUE(Near(Read(behind).AtFraction(0.5f, 0.5f), {0, 0, 255, 255}));
    twoSided->SetCullMode(CullMode::Off);
    RunFrames();
    EXPECT_GT(Read(behind).AtFraction(0.5f, 0.5f).r, 200);
    r.SetEnabled(false);
}

} // namespace
} // namespace RenderTests

namespace RenderTests {
namespace {

// Warming a material up compiles exactly what its draws use: after a frame has drawn it with
// its outline, warming it up again has nothing left to compile.
TEST_F(MaterialRenderingTest, WarmUpCoversWhatTheDrawsUse) {
    auto quad = QuadMesh(1, 1);
    quad->RecalculateTangents();
    auto material = std::make_shared<Material>(ShaderKind::Toon);
    material->SetTexture("_BumpMap", NormalTexel(TiltedUp));
    material->SetTexture("_SphereAdd", Solid(40, 40, 40));
    material->SetTexture("_UvAnimMaskTexture", Solid(255, 255, 255));
    material->SetFloat("_UvAnimScrollX", 0.1f);
    material->SetFloat("_OutlineWidthMode", 2);
    material->SetFloat("_OutlineColorMode", 1);
    AddRenderer(quad, material);
    AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    RunFrames();
    EXPECT_EQ(WarmUpShaders(*material, false, true), 0);
}

} // namespace
} // namespace RenderTests

namespace RenderTests {
namespace {

// A renderer's first draw done ahead, piece by piece, while it is still hidden: the pieces end,
// leave every program compiled (the outline's too, with outlines off), draw nothing into a
// camera's picture, and the renderer's first frame then draws as usual.
// At the lowest quality level and at the top one (multisampled, outlines on): the warm-up leaves
// the camera's picture alone and the renderer then draws as usual.
TEST_F(MaterialRenderingTest, WarmUpDrawsAheadOffScreen) {
    for (const int level : {0, 2}) {
        SCOPED_TRACE("quality level " + std::to_string(level));
        TearDown();
        SetUp();
        QualitySettings::Of(*runtime).SetQualityLevel(level);
        auto material = std::make_shared<Material>(ShaderKind::Toon);
        material->SetColor("_Color", {1, 0, 0, 1});
        material->SetColor("_ShadeColor", {1, 0, 0, 1});
        material->SetFloat("_OutlineWidthMode", 1);
        material->SetFloat("_OutlineWidth", 0.5f);
        MeshRenderer& r = AddRenderer(QuadMesh(1, 1), material);
        r.SetEnabled(false);
        Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
        RunFrames();
        const Picture before = Read(camera);
        ASSERT_TRUE(Near(before.AtFraction(0.5f, 0.5f), {0, 0, 255, 255}));

        std::size_t cursor = 0;
        int pieces = 0;
        while (RenderSystem::WarmUpNext(*runtime, r, cursor) != WarmUpProgress::Done) ASSERT_LT(++pieces, 100);
        EXPECT_GT(pieces, 1);
        EXPECT_EQ(WarmUpShaders(*material, false, false), 0);
        EXPECT_EQ(Read(camera).rgba, before.rgba);

        r.SetEnabled(true);
        RunFrames();
        EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {255, 0, 0, 255}, 40));
    }
}

} // namespace
} // namespace RenderTests
