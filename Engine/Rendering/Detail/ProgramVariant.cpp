/*
 * Reduces a material, the mesh's skinning and tangents, and the pass to a program kind and a set
 * of feature bits. Features that would not change the picture, such as a black emission colour or
 * a normal map of zero scale, are left out, so materials that differ only there share a program.
 * HasOutline tells whether a material has an outline at all; VariantFor does not check that itself
 * and takes the caller's `outline` flag as given.
 */
#include "Engine/Rendering/Detail/ProgramVariant.h"

#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Texture.h"

namespace Engine::Detail {

namespace {

bool Black(const Material& m, MaterialProperty p) { return Vector3(m.Get(p)) == Vector3(0.0f); }
bool HasMap(const Material& m, MaterialTexture t) { return m.Get(t) != nullptr; }

} // namespace

bool HasOutline(const Material& m) {
    return m.Kind() == ShaderKind::Toon && m.GetOutlineWidthMode() != OutlineWidthMode::None &&
           m.GetScalar(MaterialProperty::OutlineWidth) > 0.0f;
}

ProgramVariant VariantFor(const Material& m, bool skinned, bool hasTangents, bool outline) {
    ProgramVariant v;
    std::uint32_t f = 0;
    if (skinned) f |= FeatureSkinned;
    if (m.GetBlendMode() == BlendMode::Cutout) f |= FeatureCutout;
    // Without tangents the normal map is ignored, even when the material has one.
    const bool normalMap =
        hasTangents && HasMap(m, MaterialTexture::Normal) && m.GetScalar(MaterialProperty::BumpScale) != 0.0f;
    switch (m.Kind()) {
    // Unlit keeps only the two bits set above: skinned and cutout give 1 | 2 = 3, and Key() then
    // makes 1 << 14 | 3 = 16387.
    case ShaderKind::Unlit: v.kind = ProgramKind::Unlit; break;
    case ShaderKind::Pbr:
        v.kind = ProgramKind::Pbr;
        if (!Black(m, MaterialProperty::EmissionColor)) f |= FeatureEmission;
        if (normalMap) f |= FeatureNormalMap;
        if (HasMap(m, MaterialTexture::MetallicRoughness)) f |= FeatureMetallicRoughnessMap;
        // At zero strength the shader's occlusion factor stays 1 whatever the map holds.
        if (HasMap(m, MaterialTexture::Occlusion) && m.GetScalar(MaterialProperty::OcclusionStrength) != 0.0f)
            f |= FeatureOcclusionMap;
        break;
    case ShaderKind::Toon: {
        v.kind = ProgramKind::Toon;
        const Vector3 scroll{m.GetScalar(MaterialProperty::UvAnimScrollX), m.GetScalar(MaterialProperty::UvAnimScrollY),
                             m.GetScalar(MaterialProperty::UvAnimRotation)};
        if (scroll != Vector3(0.0f)) f |= FeatureUvAnimation;
        if (outline) {
            f |= FeatureOutline;
            if (HasMap(m, MaterialTexture::OutlineWidth)) f |= FeatureOutlineWidthMap;
            // A fixed outline colour needs none of the surface's shading.
            if (m.GetScalar(MaterialProperty::OutlineColorMode) < 0.5f) break;
        }
        // From here on come the surface pass and those outlines whose OutlineColorMode is 0.5 or
        // more, which are shaded like the surface.
        if (!Black(m, MaterialProperty::EmissionColor)) f |= FeatureEmission;
        // A rim map counts only with a rim colour that is not black, so FeatureRimMap never
        // appears without FeatureRim.
        if (!Black(m, MaterialProperty::RimColor))
            f |= HasMap(m, MaterialTexture::Rim) ? FeatureRim | FeatureRimMap : FeatureRim;
        // Without a shade texture the shade colour multiplies the main texture.
        if (!HasMap(m, MaterialTexture::Shade) || m.Get(MaterialTexture::Shade) == m.Get(MaterialTexture::Main))
            f |= FeatureShadeFromMain;
        if (normalMap) f |= FeatureNormalMap;
        if (HasMap(m, MaterialTexture::SphereAdd) && !Black(m, MaterialProperty::SphereAddColor)) f |= FeatureMatcap;
        if (HasMap(m, MaterialTexture::ShadingGrade) || HasMap(m, MaterialTexture::ReceiveShadow) ||
            HasMap(m, MaterialTexture::ShadingShift))
            f |= FeatureShadeMasks;
        break;
    }
    }
    v.features = f;
    return v;
}

} // namespace Engine::Detail
