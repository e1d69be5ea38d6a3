// VRM 1.0 files from another tool: every one is read as VRM 1.0 into the same records as a
// VRM 0.x file, standing the same way in engine axes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"
#include "Vrm/Parse/RestPose.h"

namespace VrmParseTest {
namespace {

using Engine::HumanBodyBones;

const std::filesystem::path Vrm1Dir = FixtureDir / "blender-exporter-vrm1";

Vrm::VrmDocument Parse(const std::string& name) { return Vrm::ParseGlb(ReadFile(Vrm1Dir / name)); }

TEST(Vrm1Fixtures, EveryFileReadsAsVrm1WithTheStagePresetsFacingPlusZ) {
    if (!std::filesystem::is_directory(Vrm1Dir)) GTEST_SKIP() << "fixtures not found at " << Vrm1Dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Vrm1Dir)) {
        if (entry.path().extension() != ".vrm") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const auto doc = Vrm::ParseGlb(ReadFile(entry.path()));
        EXPECT_EQ(doc.format, Vrm::VrmFormat::Vrm1);
        EXPECT_EQ(doc.vrmVersion, "1.0");
        EXPECT_TRUE(doc.meta.license1.has_value());
        EXPECT_FALSE(doc.meta.title.empty());

        // The presets the stage drives, served under their VRM 0.x names.
        std::set<Vrm::BlendShapePreset> presets;
        for (const auto& g : doc.blendShapeGroups) presets.insert(g.preset);
        for (auto p : {Vrm::BlendShapePreset::Neutral, Vrm::BlendShapePreset::A, Vrm::BlendShapePreset::O,
                       Vrm::BlendShapePreset::Blink, Vrm::BlendShapePreset::Blink_L, Vrm::BlendShapePreset::Joy,
                       Vrm::BlendShapePreset::Angry, Vrm::BlendShapePreset::Sorrow, Vrm::BlendShapePreset::Fun})
            EXPECT_TRUE(presets.count(p)) << Vrm::ToString(p);

        // In engine axes the avatar's left is -X, whatever the rest rotations.
        const Vrm::RestPose rest(doc.nodes);
        const auto x = [&](HumanBodyBones b) { return rest.Position(doc.humanoid.Node(b)).x; };
        EXPECT_LT(x(HumanBodyBones::LeftHand), x(HumanBodyBones::RightHand));
        EXPECT_LT(x(HumanBodyBones::LeftUpperLeg), x(HumanBodyBones::RightUpperLeg));
    }
    EXPECT_GE(files, 21);
}

TEST(Vrm1Fixtures, ExpressionsKeepTheirBindsAndOverrides) {
    if (!std::filesystem::is_directory(Vrm1Dir)) GTEST_SKIP() << "fixtures not found at " << Vrm1Dir;
    const auto doc = Parse("4.5_blend_expression_migration.vrm");
    auto find = [&](const std::string& name) {
        return std::find_if(doc.blendShapeGroups.begin(), doc.blendShapeGroups.end(),
                            [&](const auto& g) { return g.name == name; });
    };
    const auto happy = find("happy");
    ASSERT_NE(happy, doc.blendShapeGroups.end());
    EXPECT_EQ(happy->preset, Vrm::BlendShapePreset::Joy);
    ASSERT_EQ(happy->binds.size(), 1u);
    EXPECT_EQ(happy->binds[0].node, 1); // that node only
    EXPECT_EQ(happy->binds[0].mesh, doc.nodes[1].mesh);
    EXPECT_FLOAT_EQ(happy->binds[0].weight, 50.0f); // 0.5 of 0..1 on the 0..100 scale
    const auto custom = find("custom_a");
    ASSERT_NE(custom, doc.blendShapeGroups.end());
    EXPECT_EQ(custom->preset, Vrm::BlendShapePreset::Unknown);
    EXPECT_EQ(custom->overrideLookAt, Vrm::ExpressionOverride::Block);
    EXPECT_EQ(custom->overrideMouth, Vrm::ExpressionOverride::Blend);
    EXPECT_EQ(custom->overrideBlink, Vrm::ExpressionOverride::None);
    const auto surprised = find("surprised"); // no VRM 0.x preset: a custom expression
    ASSERT_NE(surprised, doc.blendShapeGroups.end());
    EXPECT_EQ(surprised->preset, Vrm::BlendShapePreset::Unknown);
}

TEST(Vrm1Fixtures, ThumbsAndOptionalBonesMapToTheEngineBones) {
    if (!std::filesystem::is_directory(Vrm1Dir)) GTEST_SKIP() << "fixtures not found at " << Vrm1Dir;
    const auto full = Parse("4.5_basic_armature_vrm1.vrm");
    // VRM 1.0's metacarpal is the engine's (and VRM 0.x's) proximal thumb joint.
    const int metacarpal = full.humanoid.Node(HumanBodyBones::LeftThumbProximal);
    const int proximal = full.humanoid.Node(HumanBodyBones::LeftThumbIntermediate);
    ASSERT_NE(metacarpal, -1);
    ASSERT_NE(proximal, -1);
    EXPECT_EQ(full.nodes[std::size_t(proximal)].parent, metacarpal);

    // Chest and neck are optional in VRM 1.0.
    const auto minimal = Parse("4.5_blend_expression_migration.vrm");
    EXPECT_EQ(minimal.humanoid.Node(HumanBodyBones::Chest), -1);
    EXPECT_EQ(minimal.humanoid.Node(HumanBodyBones::Neck), -1);
    EXPECT_NE(minimal.humanoid.Node(HumanBodyBones::Head), -1);
}

TEST(Vrm1Fixtures, MToonMaterialsUseTheToonShader) {
    if (!std::filesystem::is_directory(Vrm1Dir)) GTEST_SKIP() << "fixtures not found at " << Vrm1Dir;
    const auto doc = Parse("4.5_blend_mtoon1_2_20_61_vrm1.vrm");
    int toon = 0;
    for (const auto& m : doc.materials) toon += m.mtoon.shader == Vrm::MaterialShader::MToon;
    EXPECT_EQ(toon, 4);
}

} // namespace
} // namespace VrmParseTest

namespace VrmParseTest {
namespace {

// The exporter's MToon 1.0 sample, material by material, as the toon shader's parameters.
TEST(Vrm1Fixtures, MToon1ParametersBecomeTheToonShadersOwn) {
    if (!std::filesystem::is_directory(Vrm1Dir)) GTEST_SKIP() << "fixtures not found at " << Vrm1Dir;
    const auto doc = Parse("4.5_blend_mtoon1_2_20_61_vrm1.vrm");
    auto material = [&](const std::string& name) {
        const auto it = std::find_if(doc.materials.begin(), doc.materials.end(),
                                     [&](const Vrm::VrmMaterial& m) { return m.name == name; });
        EXPECT_NE(it, doc.materials.end()) << name;
        return it->mtoon;
    };
    using Vrm::MToonBlendMode;
    using Vrm::MToonOutlineWidthMode;

    const auto cutout = material("Cutout");
    EXPECT_EQ(cutout.blendMode, MToonBlendMode::Cutout);
    EXPECT_EQ(cutout.renderQueue, 2450); // the offset orders only blended materials
    EXPECT_EQ(cutout.rimTexture, 2);
    EXPECT_FLOAT_EQ(cutout.rimLightingMix, 0.75f);
    EXPECT_FLOAT_EQ(cutout.rimLift, 20.0f);
    EXPECT_EQ(cutout.shadeColor, glm::vec4(0.0f, 0.5f, 1.0f, 1.0f)); // linear, as stored
    EXPECT_FLOAT_EQ(cutout.indirectLightIntensity, 0.5f);            // giEqualizationFactor 0.5
    // The 1.0 band [-1 + toony - shift, 1 - toony - shift] of N.L is the toon step's
    // [shadeShift, mix(1, shadeShift, shadeToony)].
    EXPECT_NEAR(cutout.shadeShift, -1.0f + 0.75f - 0.125f, 1e-6f);
    EXPECT_NEAR(1.0f - cutout.shadeToony * (1.0f - cutout.shadeShift), 1.0f - 0.75f - 0.125f, 1e-6f);
    // Radians per second of VRM 1.0 are turns per second here.
    EXPECT_NEAR(cutout.uvAnimRotation, -0.5f / (2.0f * 3.14159265f), 1e-6f);

    const auto opaque = material("Opaque");
    EXPECT_EQ(opaque.renderQueue, 2000);
    EXPECT_EQ(opaque.outlineWidthMode, MToonOutlineWidthMode::World);
    EXPECT_FLOAT_EQ(opaque.outlineWidth, 6.25f); // metres as the renderer's centimetres
    EXPECT_EQ(opaque.outlineColorMode, Vrm::MToonOutlineColorMode::Mixed);
    EXPECT_FLOAT_EQ(opaque.outlineLightingMix, 0.5f);
    EXPECT_EQ(opaque.sphereAddTexture, 6);
    EXPECT_EQ(opaque.sphereAddColor, glm::vec3(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(opaque.uvAnimScroll, glm::vec2(0.125f, -0.125f));
    EXPECT_EQ(opaque.mainTextureScale, glm::vec2(1.5f, 1.0f)); // the base texture's KHR_texture_transform
    EXPECT_EQ(opaque.mainTextureOffset, glm::vec2(-0.125f, 0.125f));
    EXPECT_NEAR(opaque.shadeShift, 0.5f, 1e-6f); // toony 1: a hard step at N.L = -shift
    EXPECT_NEAR(opaque.shadeToony, 1.0f, 1e-6f);

    const auto transparent = material("Transparent");
    EXPECT_EQ(transparent.blendMode, MToonBlendMode::Transparent);
    EXPECT_FALSE(transparent.zWrite);
    EXPECT_EQ(transparent.renderQueue, 3000); // +8 is out of the -9..0 of blending without depth writes
    EXPECT_EQ(transparent.outlineWidthMode, MToonOutlineWidthMode::Screen);
    EXPECT_EQ(transparent.outlineWidthTexture, 13);
    EXPECT_EQ(transparent.outlineWidthChannel, 1); // VRM 1.0 masks: the width in green, the UV animation in blue

    const auto zWrite = material("TransparentWithZWrite");
    EXPECT_EQ(zWrite.blendMode, MToonBlendMode::TransparentWithZWrite);
    EXPECT_TRUE(zWrite.zWrite);
    EXPECT_EQ(zWrite.renderQueue, 2501 + 9);
    EXPECT_FLOAT_EQ(zWrite.outlineWidth, 0.0125f / 0.005f); // a share of the screen height
    EXPECT_EQ(zWrite.uvAnimMaskTexture, 18);
    EXPECT_EQ(zWrite.uvAnimMaskChannel, 2);
    EXPECT_EQ(zWrite.shadeTexture, 15);
    EXPECT_FLOAT_EQ(zWrite.indirectLightIntensity, 0.0f); // fully equalized
}

} // namespace
} // namespace VrmParseTest
