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
    case MaterialShader::Gltf: return m.gltf.unlit;
    case MaterialShader::MToon: return false;
    }
    return false;
}

} // namespace

std::shared_ptr<Engine::Material> MakeMaterial(const VrmMaterial& source,
                                               std::span<const std::shared_ptr<Engine::Texture>> textures) {
    using P = Engine::MaterialProperty;
    using T = Engine::MaterialTexture;
    const MToonParameters& m = source.mtoon;
    auto texture = [&](int index) -> std::shared_ptr<Engine::Texture> {
        return index >= 0 && static_cast<std::size_t>(index) < textures.size()
                   ? textures[static_cast<std::size_t>(index)]
                   : nullptr;
    };

    auto material =
        std::make_shared<Engine::Material>(IsUnlit(source) ? Engine::ShaderKind::Unlit : Engine::ShaderKind::Toon);
    material->SetName(source.name);
    material->SetBlendMode(BlendOf(m.blendMode));
    material->SetCullMode(CullOf(m.cullMode));
    material->SetRenderQueue(m.renderQueue);
    material->SetScalar(P::Cutoff, m.cutoff);

    material->Set(P::Color, m.color);
    material->Set(T::Main, texture(m.mainTexture));
    material->Set(P::MainTexST, Engine::Vector4(m.mainTextureScale, m.mainTextureOffset));
    material->Set(P::ShadeColor, m.shadeColor);
    material->Set(T::Shade, texture(m.shadeTexture));
    material->SetScalar(P::ShadeShift, m.shadeShift);
    material->SetScalar(P::ShadeToony, m.shadeToony);

    material->Set(P::EmissionColor, m.emissionColor);
    material->Set(T::Emission, texture(m.emissionTexture));
    material->Set(P::RimColor, m.rimColor);
    material->Set(T::Rim, texture(m.rimTexture));
    material->SetScalar(P::RimFresnelPower, m.rimFresnelPower);
    material->SetScalar(P::RimLift, m.rimLift);
    material->SetScalar(P::RimLightingMix, m.rimLightingMix);

    material->SetOutlineWidthMode(OutlineOf(m.outlineWidthMode));
    material->SetScalar(P::OutlineWidth, m.outlineWidth);
    material->SetScalar(P::OutlineScaledMaxDistance, m.outlineScaledMaxDistance);
    material->Set(P::OutlineColor, m.outlineColor);
    material->SetScalar(P::OutlineColorMode, m.outlineColorMode == MToonOutlineColorMode::Mixed ? 1.0f : 0.0f);
    material->SetScalar(P::OutlineLightingMix, m.outlineLightingMix);
    return material;
}

std::shared_ptr<Engine::Material> MakeDefaultMaterial() {
    auto material = std::make_shared<Engine::Material>(Engine::ShaderKind::Toon);
    material->SetName("default");
    material->Set(Engine::MaterialProperty::ShadeColor, Engine::Vector4(1.0f));
    return material;
}

} // namespace Vrm
