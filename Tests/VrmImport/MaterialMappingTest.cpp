/*
 * Imports an avatar file and checks each distinct material on its renderers against the same file
 * parsed separately. The parsed document supplies the expected values and the loaded scene the
 * actual ones, with materials paired by name. Shader kind is settled first, because it decides
 * which texture slots are compared afterwards. The suite runs once per fixture name.
 */
#include "ImportFixture.h"

#include "Vrm/Parse/ParseGlb.h"

#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Renderer.h"
#include "Engine/Rendering/Texture2D.h"

#include <set>

namespace VrmImportTests {
namespace {

// The parameter is a plain name that also becomes the test's suffix; anything but "Godette"
// selects the sample avatar.
class MaterialMapping : public ImportTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::filesystem::path Path() const { return std::string(GetParam()) == "Godette" ? GodettePath : SampleAvatarPath; }
};

// Every drawn material carries the file's parameters in the renderer's terms; colour textures
// are sRGB, normal maps and masks linear.
TEST_P(MaterialMapping, RenderersDrawTheFilesMaterials) {
    if (!std::filesystem::exists(Path())) GTEST_SKIP() << "fixture not found: " << Path();
    // Parsed apart from the Load below, so the expectations come from the file's data and not from
    // the scene under test.
    const Vrm::VrmDocument document = Vrm::ParseGlb(ReadFile(Path()));
    auto context = Load(Path());
    ASSERT_NE(context->Root(), nullptr);

    // Renderers can share a material; keyed by pointer, each one is checked once however often it
    // turns up.
    std::set<const Engine::Material*> seen;
    for (auto* renderer : context->Root()->GetComponentsInChildren<Engine::Renderer>(true))
        for (const auto& m : renderer->Materials()) {
            if (!seen.insert(m.get()).second) continue;
            SCOPED_TRACE(m->Name());
            // Takes the first material with this name, so the pairing relies on names being unique
            // within a fixture.
            auto source = std::find_if(document.materials.begin(), document.materials.end(),
                                       [&](const Vrm::VrmMaterial& d) { return d.name == m->Name(); });
            // Has to stop the test here, since `source` is dereferenced from the next line on.
            ASSERT_NE(source, document.materials.end());
            const Vrm::MToonParameters& p = source->mtoon;
            // MToon is never unlit, Gltf only when its own flag says so, and any other shader
            // value always is.
            const bool unlit =
                p.shader != Vrm::MaterialShader::MToon && (p.shader != Vrm::MaterialShader::Gltf || source->gltf.unlit);
            EXPECT_EQ(m->Kind(), unlit                                    ? Engine::ShaderKind::Unlit
                                 : p.shader == Vrm::MaterialShader::MToon ? Engine::ShaderKind::Toon
                                                                          : Engine::ShaderKind::Pbr);
            // The two sides are different enum types compared by number, so their enumerators must
            // keep matching values; the cull and outline modes below depend on the same.
            EXPECT_EQ(static_cast<int>(m->GetBlendMode()), static_cast<int>(p.blendMode));
            EXPECT_EQ(static_cast<int>(m->GetCullMode()), static_cast<int>(p.cullMode));
            EXPECT_EQ(m->RenderQueue(), p.renderQueue);
            EXPECT_EQ(m->GetColor("_Color"), p.color);
            EXPECT_EQ(m->GetColor("_ShadeColor"), p.shadeColor);
            // One vector holds both: scale in the first two components, offset in the last two.
            EXPECT_EQ(m->GetColor("_MainTex_ST"), Engine::Vector4(p.mainTextureScale, p.mainTextureOffset));
            EXPECT_EQ(m->GetFloat("_Cutoff"), p.cutoff);
            EXPECT_EQ(m->GetFloat("_ShadeToony"), p.shadeToony);
            EXPECT_EQ(static_cast<int>(m->GetOutlineWidthMode()), static_cast<int>(p.outlineWidthMode));
            EXPECT_EQ(m->GetFloat("_OutlineWidth"), p.outlineWidth);
            // `index` is the file's texture index, negative for none; `colour` is true where sRGB
            // is expected.
            struct Slot {
                const char* name;
                int index;
                bool colour;
            };
            // The main texture is checked for every kind, Unlit included. Toon and Pbr share the
            // names _EmissionMap and _BumpMap but take their indices from different structures,
            // mtoon and gltf.
            std::vector<Slot> slots = {{"_MainTex", p.mainTexture, true}};
            if (m->Kind() == Engine::ShaderKind::Toon)
                slots.insert(slots.end(), {{"_ShadeTexture", p.shadeTexture, true},
                                           {"_EmissionMap", p.emissionTexture, true},
                                           {"_RimTexture", p.rimTexture, true},
                                           {"_SphereAdd", p.sphereAddTexture, true},
                                           {"_BumpMap", p.normalTexture, false},
                                           {"_OutlineWidthTexture", p.outlineWidthTexture, false},
                                           {"_UvAnimMaskTexture", p.uvAnimMaskTexture, false},
                                           {"_ShadingGradeTexture", p.shadingGradeTexture, false},
                                           {"_ReceiveShadowTexture", p.receiveShadowTexture, false}});
            if (m->Kind() == Engine::ShaderKind::Pbr)
                slots.insert(slots.end(), {{"_EmissionMap", source->gltf.emissiveTexture, true},
                                           {"_BumpMap", source->gltf.normalTexture, false},
                                           {"_MetallicGlossMap", source->gltf.metallicRoughnessTexture, false},
                                           {"_OcclusionMap", source->gltf.occlusionTexture, false}});
            for (const auto& [name, index, colour] : slots) {
                auto texture = std::dynamic_pointer_cast<Engine::Texture2D>(m->GetTexture(name));
                // Works both ways: index 0 needs a texture, -1 must have none. A texture of
                // another type casts to null and counts as absent.
                EXPECT_EQ(texture != nullptr, index >= 0) << name;
                if (!texture) continue;
                EXPECT_EQ(texture->IsSrgb(), colour) << name;
                // OpenGL never hands out 0 as a texture name, so a nonzero one shows that a
                // texture object was created.
                EXPECT_NE(texture->GlName(), 0u) << name;
            }
        }
    // Without this, an avatar with no materials would pass with nothing compared.
    EXPECT_FALSE(seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, MaterialMapping, ::testing::Values("Godette", "SampleAvatar"),
                         [](const auto& testInfo) { return std::string(testInfo.param); });

} // namespace
} // namespace VrmImportTests
