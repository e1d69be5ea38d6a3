// The sample avatar's VRM 1.0 file read into the same records as its VRM 0.x file: the same
// body in engine axes, the same expressions, springs and toon look.

#include <gtest/gtest.h>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"
#include "Vrm/Parse/RestPose.h"

namespace VrmParseTest {
namespace {

const std::string Assets = STAGE_BINARY_DIR "/assets/";

float Apart(glm::vec4 a, glm::vec4 b) { return glm::length(a - b); }

TEST(Vrm1Sample, ReadsAsTheVrm0SampleDoes) {
    const auto v0 = Vrm::ParseGlb(ReadFile(Assets + "SampleAvatar.vrm"));
    const auto v1 = Vrm::ParseGlb(ReadFile(Assets + "SampleAvatarVrm1.vrm"));
    ASSERT_EQ(v0.format, Vrm::VrmFormat::Vrm0);
    ASSERT_EQ(v1.format, Vrm::VrmFormat::Vrm1);

    // Bones stand in the same places: every humanoid bone within a micrometre.
    const Vrm::RestPose rest0(v0.nodes), rest1(v1.nodes);
    for (std::size_t b = 0; b < Engine::HumanBoneCount; ++b) {
        SCOPED_TRACE(std::string(Engine::ToName(static_cast<Engine::HumanBodyBones>(b))));
        ASSERT_EQ(v0.humanoid.nodes[b] == -1, v1.humanoid.nodes[b] == -1);
        if (v0.humanoid.nodes[b] == -1) continue;
        EXPECT_LT(glm::length(rest0.Position(v0.humanoid.nodes[b]) - rest1.Position(v1.humanoid.nodes[b])), 1e-6f);
    }
    ASSERT_EQ(v0.meshes.size(), v1.meshes.size());
    for (std::size_t m = 0; m < v0.meshes.size(); ++m) {
        const auto& a = v0.meshes[m].vertexData.front();
        const auto& b = v1.meshes[m].vertexData.front();
        ASSERT_EQ(a.positions.size(), b.positions.size());
        for (std::size_t i = 0; i < a.positions.size(); ++i)
            ASSERT_LT(glm::length(a.positions[i] - b.positions[i]), 1e-6f);
    }

    // The toon look, parameter by parameter.
    ASSERT_EQ(v0.materials.size(), v1.materials.size());
    for (std::size_t i = 0; i < v0.materials.size(); ++i) {
        const auto& a = v0.materials[i].mtoon;
        const auto& b = v1.materials[i].mtoon;
        SCOPED_TRACE(v0.materials[i].name);
        EXPECT_EQ(a.blendMode, b.blendMode);
        EXPECT_EQ(a.renderQueue, b.renderQueue);
        EXPECT_EQ(a.mainTexture, b.mainTexture);
        EXPECT_LT(Apart(a.color, b.color), 1e-4f);
        if (a.shader != Vrm::MaterialShader::MToon) continue;
        EXPECT_EQ(b.shader, Vrm::MaterialShader::MToon);
        EXPECT_LT(Apart(a.shadeColor, b.shadeColor), 1e-4f);
        EXPECT_EQ(a.shadeTexture, b.shadeTexture);
        EXPECT_NEAR(a.shadeShift, b.shadeShift, 1e-5f);
        EXPECT_NEAR(a.shadeToony, b.shadeToony, 1e-5f);
        EXPECT_NEAR(a.indirectLightIntensity, b.indirectLightIntensity, 1e-5f);
        EXPECT_LT(Apart(a.rimColor, b.rimColor), 1e-4f);
        EXPECT_EQ(a.outlineWidthMode, b.outlineWidthMode);
        EXPECT_NEAR(a.outlineWidth, b.outlineWidth, 1e-5f);
        EXPECT_LT(Apart(a.outlineColor, b.outlineColor), 1e-4f);
        // A fixed colour in VRM 0.x; mixed with none of the surface in VRM 1.0.
        if (a.outlineColorMode == Vrm::MToonOutlineColorMode::Fixed) {
            EXPECT_EQ(b.outlineLightingMix, 0.0f);
        }
    }

    // Expressions and springs: as many, binding as much.
    ASSERT_EQ(v0.blendShapeGroups.size(), v1.blendShapeGroups.size());
    std::size_t roots = 0;
    for (const auto& g : v0.secondaryAnimation.boneGroups) roots += g.bones.size();
    EXPECT_EQ(v1.secondaryAnimation.springs.size(), roots); // one VRM 1.0 spring per VRM 0.x root
}

} // namespace
} // namespace VrmParseTest
