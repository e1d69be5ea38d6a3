/*
 * Holds a material's default values and maps property names to its typed slots. Calls by name look
 * the string up in one of two constant tables, then go through the same enum-indexed accessors
 * that typed callers use. The three modes and the two half-vectors of the texture transform have
 * no table entry and are handled by name in the methods themselves. An unknown name makes a setter
 * return false and leaves the material as it was.
 */
#include "Engine/Rendering/Material.h"

#include "Engine/Rendering/Texture.h"

#include <optional>

namespace Engine {

namespace {

struct Named {
    std::string_view name;
    MaterialProperty property;
};
// Lookup goes by name, so the order here is free and need not follow the enum. A property without
// an entry could only be reached through its enum value.
constexpr Named properties[] = {
    {"_Color", MaterialProperty::Color},
    {"_ShadeColor", MaterialProperty::ShadeColor},
    {"_EmissionColor", MaterialProperty::EmissionColor},
    {"_RimColor", MaterialProperty::RimColor},
    {"_OutlineColor", MaterialProperty::OutlineColor},
    {"_MainTex_ST", MaterialProperty::MainTexST},
    {"_Cutoff", MaterialProperty::Cutoff},
    {"_ShadeShift", MaterialProperty::ShadeShift},
    {"_ShadeToony", MaterialProperty::ShadeToony},
    {"_RimFresnelPower", MaterialProperty::RimFresnelPower},
    {"_RimLift", MaterialProperty::RimLift},
    {"_RimLightingMix", MaterialProperty::RimLightingMix},
    {"_OutlineWidth", MaterialProperty::OutlineWidth},
    {"_OutlineColorMode", MaterialProperty::OutlineColorMode},
    {"_OutlineLightingMix", MaterialProperty::OutlineLightingMix},
    {"_OutlineScaledMaxDistance", MaterialProperty::OutlineScaledMaxDistance},
    {"_ReceiveShadowRate", MaterialProperty::ReceiveShadowRate},
    {"_ShadingGradeRate", MaterialProperty::ShadingGradeRate},
    {"_ShadingShiftTextureScale", MaterialProperty::ShadingShiftScale},
    {"_LightColorAttenuation", MaterialProperty::LightColorAttenuation},
    {"_IndirectLightIntensity", MaterialProperty::IndirectLightIntensity},
    {"_BumpScale", MaterialProperty::BumpScale},
    {"_SphereAddColor", MaterialProperty::SphereAddColor},
    {"_UvAnimScrollX", MaterialProperty::UvAnimScrollX},
    {"_UvAnimScrollY", MaterialProperty::UvAnimScrollY},
    {"_UvAnimRotation", MaterialProperty::UvAnimRotation},
    {"_Metallic", MaterialProperty::Metallic},
    {"_Roughness", MaterialProperty::Roughness},
    {"_OcclusionStrength", MaterialProperty::OcclusionStrength},
};

struct NamedTexture {
    std::string_view name;
    MaterialTexture texture;
};
constexpr NamedTexture textureNames[] = {
    {"_MainTex", MaterialTexture::Main},
    {"_ShadeTexture", MaterialTexture::Shade},
    {"_EmissionMap", MaterialTexture::Emission},
    {"_RimTexture", MaterialTexture::Rim},
    {"_SphereAdd", MaterialTexture::SphereAdd},
    {"_BumpMap", MaterialTexture::Normal},
    {"_OutlineWidthTexture", MaterialTexture::OutlineWidth},
    {"_UvAnimMaskTexture", MaterialTexture::UvAnimMask},
    {"_ShadingGradeTexture", MaterialTexture::ShadingGrade},
    {"_ReceiveShadowTexture", MaterialTexture::ReceiveShadow},
    {"_ShadingShiftTexture", MaterialTexture::ShadingShift},
    {"_MetallicGlossMap", MaterialTexture::MetallicRoughness},
    {"_OcclusionMap", MaterialTexture::Occlusion},
};

// A linear scan with exact, case-sensitive comparison; an empty result is how the callers
// recognise an unknown name.
std::optional<MaterialProperty> Find(std::string_view name) {
    for (const auto& p : properties)
        if (p.name == name) return p.property;
    return std::nullopt;
}

std::optional<MaterialTexture> FindTexture(std::string_view name) {
    for (const auto& t : textureNames)
        if (t.name == name) return t.texture;
    return std::nullopt;
}

} // namespace

Material::Material(ShaderKind kind) : kind_(kind) {
    // Properties not set below, such as ShadeShift, RimLift and the UV animation speeds, keep this
    // zero. The defaults are the same for every shader kind.
    values_.fill(Vector4(0));
    Set(MaterialProperty::Color, Vector4(1));
    Set(MaterialProperty::ShadeColor, Vector4(0.9387f, 0.6308f, 0.7011f, 1.0f)); // linear (0.97, 0.81, 0.86)
    Set(MaterialProperty::EmissionColor, Vector4(0, 0, 0, 1));
    Set(MaterialProperty::RimColor, Vector4(0, 0, 0, 1));
    Set(MaterialProperty::OutlineColor, Vector4(0, 0, 0, 1));
    // Scale 1 and offset 0 leave the UVs unchanged.
    Set(MaterialProperty::MainTexST, Vector4(1, 1, 0, 0));
    SetScalar(MaterialProperty::Cutoff, 0.5f);
    SetScalar(MaterialProperty::ShadeToony, 0.9f);
    SetScalar(MaterialProperty::RimFresnelPower, 1.0f);
    SetScalar(MaterialProperty::OutlineWidth, 0.5f);
    SetScalar(MaterialProperty::OutlineLightingMix, 1.0f);
    SetScalar(MaterialProperty::OutlineScaledMaxDistance, 1.0f);
    SetScalar(MaterialProperty::ReceiveShadowRate, 1.0f);
    SetScalar(MaterialProperty::ShadingGradeRate, 1.0f);
    SetScalar(MaterialProperty::ShadingShiftScale, 1.0f);
    SetScalar(MaterialProperty::IndirectLightIntensity, 0.1f);
    SetScalar(MaterialProperty::BumpScale, 1.0f);
    Set(MaterialProperty::SphereAddColor, Vector4(1));
    SetScalar(MaterialProperty::Metallic, 1.0f);
    SetScalar(MaterialProperty::Roughness, 1.0f);
    SetScalar(MaterialProperty::OcclusionStrength, 1.0f);
}

int Material::RenderQueue() const {
    // Any explicit queue from 0 up wins over the blend mode; setting a negative one goes back to
    // following the mode.
    if (renderQueue_ >= 0) return renderQueue_;
    switch (blendMode_) {
    case BlendMode::Opaque: return 2000;
    case BlendMode::Cutout: return 2450;
    // Blending with depth write comes after cut-out (2450) and before plain blending (3000),
    // although its enumerator is the last one.
    case BlendMode::TransparentZWrite: return 2501;
    case BlendMode::Transparent: return 3000;
    }
    return 2000;
}

bool Material::SetColor(std::string_view name, const Vector4& value) {
    // Each half owns one scale and the offset two places after it: S uses components 0 and 2, T
    // uses 1 and 3. Setting "_MainTex_ST_S" to (2, 9, 0.5, 9) on the default (1, 1, 0, 0) gives
    // (2, 1, 0.5, 0), so the other axis keeps its values.
    if (name == "_MainTex_ST_S" || name == "_MainTex_ST_T") {
        Vector4 st = Get(MaterialProperty::MainTexST);
        int scale = name.back() == 'S' ? 0 : 1;
        st[scale] = value[scale];
        st[scale + 2] = value[scale + 2];
        Set(MaterialProperty::MainTexST, st);
        return true;
    }
    auto p = Find(name);
    if (!p) return false;
    Set(*p, value);
    return true;
}

bool Material::SetFloat(std::string_view name, float value) {
    // The cast drops the fraction, so a mode of 2.9 counts as 2.
    int mode = static_cast<int>(value);
    if (name == "_BlendMode") {
        // The number is the enumerator's position, 0 Opaque to 3 TransparentZWrite, so reordering
        // BlendMode would change what stored numbers mean. A new enumerator also needs this limit
        // raised. The same holds for the two modes below.
        if (mode < 0 || mode > 3) return false;
        blendMode_ = static_cast<BlendMode>(mode);
        return true;
    }
    if (name == "_CullMode") {
        if (mode < 0 || mode > 2) return false;
        cullMode_ = static_cast<CullMode>(mode);
        return true;
    }
    if (name == "_OutlineWidthMode") {
        if (mode < 0 || mode > 2) return false;
        outlineMode_ = static_cast<OutlineWidthMode>(mode);
        return true;
    }
    auto p = Find(name);
    if (!p) return false;
    // Overwrites the whole vector: "_Color" set to 0.5 becomes (0.5, 0, 0, 0), which clears green,
    // blue and alpha.
    SetScalar(*p, value);
    return true;
}

bool Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    auto t = FindTexture(name);
    if (!t) return false;
    // A null texture empties the slot and still counts as success, because only the name decides
    // the result.
    Set(*t, std::move(texture));
    return true;
}

Vector4 Material::GetColor(std::string_view name) const {
    auto p = Find(name);
    // A scalar property comes back as (value, 0, 0, 0) if it was set as a scalar, since both sorts
    // share the same storage.
    return p ? Get(*p) : Vector4(0);
}

float Material::GetFloat(std::string_view name) const {
    if (name == "_BlendMode") return static_cast<float>(blendMode_);
    if (name == "_CullMode") return static_cast<float>(cullMode_);
    if (name == "_OutlineWidthMode") return static_cast<float>(outlineMode_);
    auto p = Find(name);
    return p ? GetScalar(*p) : 0.0f;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    auto t = FindTexture(name);
    // Null means either an unknown name or an empty slot; HasProperty tells the two apart.
    return t ? Get(*t) : nullptr;
}

bool Material::HasProperty(std::string_view name) const {
    // The names outside the tables are repeated here by hand, so a new special case in SetColor or
    // SetFloat has to be added to this list too.
    return Find(name) || FindTexture(name) || name == "_MainTex_ST_S" || name == "_MainTex_ST_T" ||
           name == "_BlendMode" || name == "_CullMode" || name == "_OutlineWidthMode";
}

} // namespace Engine
