/*
 * Builds small GLB files in memory, runs them through Vrm::ParseGlb and checks the materials,
 * textures, expressions and metadata that come out. ParseMaterialFile makes the file for the first
 * and third tests, so a change to its JSON can shift expectations in both, while the second test
 * builds its own. Besides plain values the tests pin down conversions: gamma colours to linear,
 * bottom-left UVs to glTF's top-left ones, and fallbacks for absent or unrecognised input. Entries
 * that are dropped or only partly supported must also leave a warning.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"

namespace VrmParseTest {
namespace {

using nlohmann::json;

// Three materials: two with VRM records listed in the other order, one without a record.
Vrm::VrmDocument ParseMaterialFile() {
    GlbBuilder b;
    // Just the eight signature bytes of a PNG, with no image behind them: enough to recognise the
    // type, which is all the test asks of it.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    const int view = b.AddView(png.data(), png.size());
    // A reference into the builder, so everything assigned through it below ends up in the file
    // that Build writes.
    auto& j = b.Json();
    // The three brace levels matter: the inner pair is a key and value, the next level makes an
    // object and the outer one an array holding it. One level fewer would give a plain object
    // where glTF wants a list.
    j["images"] = {{{"bufferView", view}}}; // no mimeType: sniffed
    // wrapT is left out on purpose, so that the Repeat default is tested next to two explicit
    // values.
    j["samplers"] = {{{"magFilter", 9728}, {"wrapS", 33071}}};
    j["textures"] = {{{"source", 0}, {"sampler", 0}}};
    j["materials"] = {
        {{"name", "A"}},
        {{"name", "B"}},
        {{"name", "C"},
         {"alphaMode", "MASK"},
         {"alphaCutoff", 0.25},
         {"doubleSided", true},
         {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 1, 1}}, {"baseColorTexture", {{"index", 0}}}}}}};
    // B comes before A here, the reverse of the glTF list. Matching by index would give A the
    // unlit shader and fail the test. Both records carry renderQueue -1, so the queues expected
    // later must come from the blend mode.
    j["extensions"]["VRM"]["materialProperties"] = {
        {{"name", "B"}, {"shader", "VRM/UnlitTransparentZWrite"}, {"renderQueue", -1}},
        {{"name", "A"},
         {"shader", "VRM/MToon"},
         {"renderQueue", -1},
         {"floatProperties", {{"_BlendMode", 1}, {"_CullMode", 0}, {"_Cutoff", 0.3}, {"_OutlineWidthMode", 1}}},
         {"vectorProperties", {{"_Color", {0.5, 0.5, 0.5, 0.5}}, {"_MainTex", {0.25, 0.5, 0.5, 0.25}}}},
         {"textureProperties", {{"_MainTex", 0}}},
         {"keywordMap", {{"_ALPHATEST_ON", true}}},
         {"tagMap", {{"RenderType", "TransparentCutout"}}}},
    };
    // The first two presets differ only in letter case and so count as duplicates. "unknown" is a
    // legitimate preset, whereas "grin" is not one; both end up as Unknown, but "grin" must also
    // be warned about.
    j["extensions"]["VRM"]["blendShapeMaster"]["blendShapeGroups"] = {
        {{"name", "Wink"},
         {"presetName", "Blink_L"},
         {"materialValues",
          {{{"materialName", "A"}, {"propertyName", "_Color"}, {"targetValue", {0.5, 1, 1, 1}}},
           {{"materialName", "A"}, {"propertyName", "_MainTex_ST"}, {"targetValue", {2, 2, 0, 0.5}}},
           {{"materialName", "missing"}, {"propertyName", "_Color"}, {"targetValue", {1, 1, 1, 1}}}}}},
        {{"name", "again"}, {"presetName", "blink_l"}},
        {{"name", "Smirk"}, {"presetName", "unknown"}},
        {{"name", "Odd"}, {"presetName", "grin"}},
    };
    // Two fallbacks are set up here: a licence name that matches nothing, and usage permissions
    // that are left out altogether.
    j["extensions"]["VRM"]["meta"] = {{"allowedUserName", "everyone"}, {"licenseName", "nonsense"}, {"title", "t"}};
    return Vrm::ParseGlb(b.Build());
}

TEST(VrmParseMaterials, RecordsMatchByNameAndMapToToonParameters) {
    const auto doc = ParseMaterialFile();
    ASSERT_EQ(doc.materials.size(), 3u);
    ASSERT_EQ(doc.images.size(), 1u);
    EXPECT_EQ(doc.images[0].mimeType, "image/png");
    EXPECT_EQ(doc.textures[0].sampler.magFilter, Vrm::TextureFilter::Nearest);
    EXPECT_EQ(doc.textures[0].sampler.wrapS, Vrm::TextureWrap::ClampToEdge);
    EXPECT_EQ(doc.textures[0].sampler.wrapT, Vrm::TextureWrap::Repeat);

    const auto& a = doc.materials[0];
    ASSERT_TRUE(a.properties);
    EXPECT_EQ(a.properties->name, "A");
    EXPECT_EQ(a.mtoon.shader, Vrm::MaterialShader::MToon);
    EXPECT_EQ(a.mtoon.blendMode, Vrm::MToonBlendMode::Cutout);
    // The record's -1 is replaced by the queue for cutout materials.
    EXPECT_EQ(a.mtoon.renderQueue, 2450);
    EXPECT_EQ(a.mtoon.cullMode, Vrm::MToonCullMode::Off);
    EXPECT_FLOAT_EQ(a.mtoon.cutoff, 0.3f);
    EXPECT_EQ(a.mtoon.outlineWidthMode, Vrm::MToonOutlineWidthMode::World);
    // The sRGB curve gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214. Alpha is not a colour channel
    // and stays at 0.5.
    EXPECT_NEAR(a.mtoon.color.x, 0.214f, 0.001f); // gamma 0.5
    EXPECT_FLOAT_EQ(a.mtoon.color.w, 0.5f);
    EXPECT_EQ(a.mtoon.mainTexture, 0);
    EXPECT_EQ(a.mtoon.shadeTexture, 0); // falls back to the main texture

    // The record maps bottom-left UV (0,0) to (0.25,0.5) and (1,1) to (0.75,0.75). In glTF
    // UVs those corners are (0,1) and (1,0), and the targets (0.25,0.5) and (0.75,0.25).
    const auto transform = [&](glm::vec2 uv) { return uv * a.mtoon.mainTextureScale + a.mtoon.mainTextureOffset; };
    // The record holds offset (0.25, 0.5) and scale (0.5, 0.25). Flipping V keeps the scale and
    // makes the V offset 1 - 0.5 - 0.25 = 0.25, so V = 1 lands on 0.25 + 0.25 = 0.5. These
    // fractions are exact in binary, which allows the comparison with EXPECT_EQ.
    EXPECT_EQ(transform({0, 1}), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(transform({1, 0}), glm::vec2(0.75f, 0.25f));

    const auto& b = doc.materials[1];
    EXPECT_EQ(b.mtoon.shader, Vrm::MaterialShader::UnlitTransparentZWrite);
    // B's record has no _BlendMode, so the mode and the depth write have to follow from the shader
    // name.
    EXPECT_EQ(b.mtoon.blendMode, Vrm::MToonBlendMode::TransparentWithZWrite);
    EXPECT_TRUE(b.mtoon.zWrite);
    EXPECT_EQ(b.mtoon.renderQueue, 2501);

    const auto& c = doc.materials[2];
    // Without a record the parameters are filled from the glTF fields: MASK becomes Cutout,
    // doubleSided turns culling off and alphaCutoff is taken over.
    EXPECT_FALSE(c.properties);
    EXPECT_EQ(c.mtoon.shader, Vrm::MaterialShader::Gltf);
    EXPECT_EQ(c.mtoon.blendMode, Vrm::MToonBlendMode::Cutout);
    EXPECT_EQ(c.mtoon.cullMode, Vrm::MToonCullMode::Off);
    EXPECT_FLOAT_EQ(c.mtoon.cutoff, 0.25f);
    EXPECT_EQ(c.mtoon.color, glm::vec4(0.5f, 0.25f, 1, 1)); // glTF factors are linear already
    EXPECT_EQ(c.mtoon.mainTexture, 0);
}

// Every MToon texture slot and the glTF metallic-roughness fields reach the parameters, each
// slot with its own texture, the UV animation turned to glTF UVs.
TEST(VrmParseMaterials, EveryMToonSlotAndTheMetallicRoughnessFieldsAreRead) {
    GlbBuilder b;
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    const int view = b.AddView(png.data(), png.size());
    auto& j = b.Json();
    j["images"] = {{{"bufferView", view}}};
    j["textures"] = json::array();
    // Eight textures share one image, so only their indices tell them apart. The slots below use 1
    // to 7 and leave 0 free, so a slot wrongly set to the first texture is noticed.
    for (int i = 0; i < 8; ++i) j["textures"].push_back({{"source", 0}});
    j["materials"] = {
        {{"name", "toon"}},
        {{"name", "pbr"},
         {"pbrMetallicRoughness",
          {{"metallicFactor", 0.25}, {"roughnessFactor", 0.75}, {"metallicRoughnessTexture", {{"index", 1}}}}},
         {"normalTexture", {{"index", 2}, {"scale", 0.5}}},
         {"occlusionTexture", {{"index", 3}, {"strength", 0.6}, {"texCoord", 1}}}},
    };
    j["extensions"]["VRM"]["materialProperties"] = {
        {{"name", "toon"},
         {"shader", "VRM/MToon"},
         {"floatProperties",
          {{"_BumpScale", 0.7},
           {"_ReceiveShadowRate", 0.4},
           {"_ShadingGradeRate", 0.3},
           {"_LightColorAttenuation", 0.2},
           {"_IndirectLightIntensity", 0.6},
           {"_UvAnimScrollX", 0.1},
           {"_UvAnimScrollY", 0.2},
           {"_UvAnimRotation", 0.3},
           {"_OutlineColorMode", 1},
           {"_OutlineLightingMix", 0.5}}},
         {"textureProperties",
          {{"_BumpMap", 1},
           {"_SphereAdd", 2},
           {"_OutlineWidthTexture", 3},
           {"_UvAnimMaskTexture", 4},
           {"_ShadingGradeTexture", 5},
           {"_ReceiveShadowTexture", 6},
           {"_RimTexture", 7}}}},
    };
    j["extensions"]["VRM"]["meta"] = {{"title", "t"}};
    const auto doc = Vrm::ParseGlb(b.Build());
    ASSERT_EQ(doc.materials.size(), 2u);

    const Vrm::MToonParameters& t = doc.materials[0].mtoon;
    EXPECT_EQ(t.normalTexture, 1);
    EXPECT_FLOAT_EQ(t.normalScale, 0.7f);
    EXPECT_EQ(t.sphereAddTexture, 2);
    // The record names a sphere texture but no colour for it, and white leaves the texture
    // unchanged.
    EXPECT_EQ(t.sphereAddColor, glm::vec3(1.0f));
    EXPECT_EQ(t.outlineWidthTexture, 3);
    EXPECT_EQ(t.uvAnimMaskTexture, 4);
    EXPECT_EQ(t.shadingGradeTexture, 5);
    EXPECT_EQ(t.receiveShadowTexture, 6);
    EXPECT_EQ(t.rimTexture, 7);
    EXPECT_FLOAT_EQ(t.receiveShadowRate, 0.4f);
    EXPECT_FLOAT_EQ(t.shadingGradeRate, 0.3f);
    EXPECT_FLOAT_EQ(t.lightColorAttenuation, 0.2f);
    EXPECT_FLOAT_EQ(t.indirectLightIntensity, 0.6f);
    EXPECT_EQ(t.outlineColorMode, Vrm::MToonOutlineColorMode::Mixed);
    EXPECT_FLOAT_EQ(t.outlineLightingMix, 0.5f);
    // V runs down in glTF UVs, which turns the scroll's V and the rotation's sense.
    EXPECT_FLOAT_EQ(t.uvAnimScroll.x, 0.1f);
    // With v = 1 - v', a scroll of +0.2 per unit of time in one system is -0.2 in the other, while
    // U keeps its sign. Mirroring one axis also reverses the sense of a rotation, hence -0.3.
    EXPECT_FLOAT_EQ(t.uvAnimScroll.y, -0.2f);
    EXPECT_FLOAT_EQ(t.uvAnimRotation, -0.3f);

    const Vrm::VrmGltfMaterial& p = doc.materials[1].gltf;
    EXPECT_FLOAT_EQ(p.metallicFactor, 0.25f);
    EXPECT_FLOAT_EQ(p.roughnessFactor, 0.75f);
    EXPECT_EQ(p.metallicRoughnessTexture, 1);
    EXPECT_EQ(p.normalTexture, 2);
    EXPECT_FLOAT_EQ(p.normalScale, 0.5f);
    EXPECT_EQ(p.occlusionTexture, 3);
    EXPECT_FLOAT_EQ(p.occlusionStrength, 0.6f);
    // The second UV set requested for occlusion is reported as a warning, yet the texture index
    // and strength checked above are still read.
    EXPECT_TRUE(std::any_of(doc.warnings.begin(), doc.warnings.end(), [](const std::string& w) {
        return w.find("occlusionTexture uses TEXCOORD_1") != std::string::npos;
    }));
}

TEST(VrmParseMaterials, ExpressionsKeepValidEntriesInEngineConventions) {
    const auto doc = ParseMaterialFile();
    ASSERT_EQ(doc.blendShapeGroups.size(), 3u); // the second Blink_L is dropped
    const auto& wink = doc.blendShapeGroups[0];
    EXPECT_EQ(wink.preset, Vrm::BlendShapePreset::Blink_L);
    // Three values went in; the one for the material "missing" is dropped because no material has
    // that name.
    ASSERT_EQ(wink.materialValues.size(), 2u);
    EXPECT_EQ(wink.materialValues[0].kind, Vrm::MaterialValueKind::Color);
    EXPECT_NEAR(wink.materialValues[0].targetValue.x, 0.214f, 0.001f);
    EXPECT_EQ(wink.materialValues[1].kind, Vrm::MaterialValueKind::TextureTransform);
    // _MainTex_ST holds scale, then offset. The V flip turns the offset 0.5 into 1 - 2 - 0.5 =
    // -1.5, by the same rule as for the material's own _MainTex. Unlike the colour above, these
    // numbers get no gamma conversion.
    EXPECT_EQ(wink.materialValues[1].targetValue, glm::vec4(2, 2, 0, -1.5f));
    EXPECT_EQ(doc.blendShapeGroups[1].preset, Vrm::BlendShapePreset::Unknown);
    EXPECT_EQ(doc.blendShapeGroups[2].preset, Vrm::BlendShapePreset::Unknown);

    // Looks for a piece of text in any warning, so the tests depend on neither the order nor the
    // full wording of the messages.
    const auto mentions = [&](const std::string& word) {
        return std::any_of(doc.warnings.begin(), doc.warnings.end(),
                           [&](const std::string& w) { return w.find(word) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("'missing'"));
    EXPECT_TRUE(mentions("grin"));
    EXPECT_TRUE(mentions("already defined"));

    EXPECT_EQ(doc.meta.allowedUser, Vrm::AllowedUser::Everyone);
    // An unrecognised licence falls back to a restrictive value, and so does the absent usage
    // permission below.
    EXPECT_EQ(doc.meta.license, Vrm::LicenseName::RedistributionProhibited);
    EXPECT_EQ(doc.meta.sexualUsage, Vrm::UsagePermission::Disallow);
}

} // namespace
} // namespace VrmParseTest
