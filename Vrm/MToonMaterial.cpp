/*
 * Translates a parsed file material into an engine material. MakeMaterial picks the shader kind,
 * sets what the kinds share (blending, culling, queue, cutoff, main colour and texture), then
 * leaves the rest to ApplyToon or ApplyMetallicRoughness; an unlit material gets the shared part
 * only. Texture indices are resolved through TextureLookup, whose Colour and Data choose between
 * the sRGB and the linear form of a document texture.
 */
#include "Vrm/MToonMaterial.h"

#include "Vrm/Parse/VrmMaterial.h"

#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Texture.h"

namespace Vrm {

namespace {

Engine::BlendMode BlendOf(MToonBlendMode mode) {
    switch (mode) {
    case MToonBlendMode::Opaque: return Engine::BlendMode::Opaque;
    case MToonBlendMode::Cutout: return Engine::BlendMode::Cutout;
    case MToonBlendMode::Transparent: return Engine::BlendMode::Transparent;
    case MToonBlendMode::TransparentWithZWrite: return Engine::BlendMode::TransparentZWrite;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when an enumerator is added without a case.
    return Engine::BlendMode::Opaque;
}

Engine::CullMode CullOf(MToonCullMode mode) {
    switch (mode) {
    case MToonCullMode::Off: return Engine::CullMode::Off;
    case MToonCullMode::Front: return Engine::CullMode::Front;
    case MToonCullMode::Back: return Engine::CullMode::Back;
    }
    return Engine::CullMode::Back;
}

Engine::OutlineWidthMode OutlineOf(MToonOutlineWidthMode mode) {
    switch (mode) {
    case MToonOutlineWidthMode::None: return Engine::OutlineWidthMode::None;
    case MToonOutlineWidthMode::World: return Engine::OutlineWidthMode::World;
    case MToonOutlineWidthMode::Screen: return Engine::OutlineWidthMode::Screen;
    }
    return Engine::OutlineWidthMode::None;
}

bool IsUnlit(const VrmMaterial& m) {
    switch (m.mtoon.shader) {
    case MaterialShader::UnlitTexture:
    case MaterialShader::UnlitCutout:
    case MaterialShader::UnlitTransparent:
    case MaterialShader::UnlitTransparentZWrite: return true;
    // A glTF material counts as unlit by either sign: its own flag or the shader name in its VRM
    // properties. The properties may be null, hence the test before the name is read.
    case MaterialShader::Gltf: return m.gltf.unlit || (m.properties && m.properties->shader == "UniGLTF/UniUnlit");
    case MaterialShader::MToon: return false;
    }
    return false;
}

Engine::ShaderKind KindOf(const VrmMaterial& m) {
    // Comes first because a Gltf material can be either: unlit ones leave here, so what remains is
    // MToon or metallic-roughness.
    if (IsUnlit(m)) return Engine::ShaderKind::Unlit;
    return m.mtoon.shader == MaterialShader::MToon ? Engine::ShaderKind::Toon : Engine::ShaderKind::Pbr;
}

// Turns a document texture index into a texture. It keeps a reference to the MaterialTextures, so
// it must not outlive them; MakeMaterial uses it within one call.
class TextureLookup {
public:
    explicit TextureLookup(const MaterialTextures& textures) : textures_(textures) {}
    std::shared_ptr<Engine::Texture> Colour(int index) const { return At(textures_.colour, index); }
    std::shared_ptr<Engine::Texture> Data(int index) const { return At(textures_.data, index); }

private:
    static std::shared_ptr<Engine::Texture> At(std::span<const std::shared_ptr<Engine::Texture>> list, int index) {
        // With three textures, 0 to 2 give an entry, and -1 or 3 give null. The sign is tested
        // before the cast, which would turn -1 into a huge number.
        return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                           : nullptr;
    }
    const MaterialTextures& textures_;
};

// The choice of Colour or Data matters for each slot: textures read as numbers, such as normals,
// widths and masks, would be bent by sRGB decoding, so they come from Data.
void ApplyToon(Engine::Material& material, const MToonParameters& m, const TextureLookup& t) {
    using P = Engine::MaterialProperty;
    using T = Engine::MaterialTexture;
    material.Set(P::ShadeColor, m.shadeColor);
    material.Set(T::Shade, t.Colour(m.shadeTexture));
    material.SetScalar(P::ShadeShift, m.shadeShift);
    material.SetScalar(P::ShadeToony, m.shadeToony);
    material.SetScalar(P::ReceiveShadowRate, m.receiveShadowRate);
    material.Set(T::ReceiveShadow, t.Data(m.receiveShadowTexture));
    material.SetScalar(P::ShadingGradeRate, m.shadingGradeRate);
    material.Set(T::ShadingGrade, t.Data(m.shadingGradeTexture));
    material.Set(T::ShadingShift, t.Data(m.shadingShiftTexture));
    material.SetScalar(P::ShadingShiftScale, m.shadingShiftTextureScale);
    material.SetScalar(P::LightColorAttenuation, m.lightColorAttenuation);
    material.SetScalar(P::IndirectLightIntensity, m.indirectLightIntensity);

    material.Set(T::Normal, t.Data(m.normalTexture));
    material.SetScalar(P::BumpScale, m.normalScale);

    material.Set(P::EmissionColor, m.emissionColor);
    material.Set(T::Emission, t.Colour(m.emissionTexture));
    material.Set(P::RimColor, m.rimColor);
    material.Set(T::Rim, t.Colour(m.rimTexture));
    material.SetScalar(P::RimFresnelPower, m.rimFresnelPower);
    material.SetScalar(P::RimLift, m.rimLift);
    material.SetScalar(P::RimLightingMix, m.rimLightingMix);

    material.Set(T::SphereAdd, t.Colour(m.sphereAddTexture));
    material.Set(P::SphereAddColor, Engine::Vector4(m.sphereAddColor, 1.0f));

    material.SetOutlineWidthMode(OutlineOf(m.outlineWidthMode));
    material.SetScalar(P::OutlineWidth, m.outlineWidth);
    material.SetScalar(P::OutlineScaledMaxDistance, m.outlineScaledMaxDistance);
    material.Set(T::OutlineWidth, t.Data(m.outlineWidthTexture));
    material.Set(P::OutlineColor, m.outlineColor);
    // Passed as a scalar, so the choice travels as 1 for Mixed and 0 for any other mode.
    material.SetScalar(P::OutlineColorMode, m.outlineColorMode == MToonOutlineColorMode::Mixed ? 1.0f : 0.0f);
    material.SetScalar(P::OutlineLightingMix, m.outlineLightingMix);

    material.SetScalar(P::UvAnimScrollX, m.uvAnimScroll.x);
    material.SetScalar(P::UvAnimScrollY, m.uvAnimScroll.y);
    material.SetScalar(P::UvAnimRotation, m.uvAnimRotation);
    material.Set(T::UvAnimMask, t.Data(m.uvAnimMaskTexture));
}

// The base colour and its texture are not set here, since MakeMaterial has already taken them from
// source.mtoon.
void ApplyMetallicRoughness(Engine::Material& material, const VrmGltfMaterial& g, const TextureLookup& t) {
    using P = Engine::MaterialProperty;
    using T = Engine::MaterialTexture;
    material.SetScalar(P::Metallic, g.metallicFactor);
    material.SetScalar(P::Roughness, g.roughnessFactor);
    material.Set(T::MetallicRoughness, t.Data(g.metallicRoughnessTexture));
    material.Set(T::Normal, t.Data(g.normalTexture));
    material.SetScalar(P::BumpScale, g.normalScale);
    material.Set(T::Occlusion, t.Data(g.occlusionTexture));
    material.SetScalar(P::OcclusionStrength, g.occlusionStrength);
    material.Set(P::EmissionColor, Engine::Vector4(g.emissiveFactor, 1.0f));
    material.Set(T::Emission, t.Colour(g.emissiveTexture));
}

} // namespace

std::shared_ptr<Engine::Material> MakeMaterial(const VrmMaterial& source, const MaterialTextures& textures) {
    using P = Engine::MaterialProperty;
    using T = Engine::MaterialTexture;
    const MToonParameters& m = source.mtoon;
    const TextureLookup t(textures);

    const Engine::ShaderKind kind = KindOf(source);
    auto material = std::make_shared<Engine::Material>(kind);
    material->SetName(source.name);
    // The mtoon fields are read for every kind, Gltf included, so blend, cull, queue and main
    // texture must be filled for materials that are not MToon too.
    material->SetBlendMode(BlendOf(m.blendMode));
    material->SetCullMode(CullOf(m.cullMode));
    material->SetRenderQueue(m.renderQueue);
    material->SetScalar(P::Cutoff, m.cutoff);
    material->Set(P::Color, m.color);
    material->Set(T::Main, t.Colour(m.mainTexture));
    // Scale goes in x and y, offset in z and w: scale (2, 2) with offset (0.5, 0) gives (2, 2,
    // 0.5, 0).
    material->Set(P::MainTexST, Engine::Vector4(m.mainTextureScale, m.mainTextureOffset));
    material->Set(P::ShadeColor, m.shadeColor);
    if (kind == Engine::ShaderKind::Toon) ApplyToon(*material, m, t);
    else if (kind == Engine::ShaderKind::Pbr) ApplyMetallicRoughness(*material, source.gltf, t);
    return material;
}

std::shared_ptr<Engine::Material> MakeDefaultMaterial() {
    // glTF's default material: white, fully metallic, fully rough.
    auto material = std::make_shared<Engine::Material>(Engine::ShaderKind::Pbr);
    material->SetName("default");
    // Besides the name only the shade colour is set; the other values stay what a new Pbr material
    // starts with.
    material->Set(Engine::MaterialProperty::ShadeColor, Engine::Vector4(1.0f));
    return material;
}

} // namespace Vrm
