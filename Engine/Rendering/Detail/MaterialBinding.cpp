/*
 * Copies a material's values into the uniforms of the current program and puts its textures on
 * fixed units. BindMaterial sets what all variants share, then what the variant's feature bits and
 * kind ask for, passing toon materials on to BindToon. The program must already be in use, as
 * glUniform writes to the current one, and the variant must be the one it was built for, or a
 * sampler would read what an earlier draw left on its unit.
 */
#include "Engine/Rendering/Detail/MaterialBinding.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/FrameSettings.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"
#include "Engine/Rendering/Material.h"

namespace Engine::Detail {

namespace {

// Keeps the four references that each uniform or texture needs, so the calls below name only the
// uniform and the property. It owns nothing and must not outlive the call that made it.
class Binder {
public:
    Binder(DeviceCore& core, const ShaderProgram& p, const Material& m, const FrameSettings& s)
        : core_(core), p_(p), m_(m), s_(s) {}

    void Vector(Uniform u, MaterialProperty property) const {
        const Vector4& v = m_.Get(property);
        GL_CALL(glUniform4f(p_.Location(u), v.x, v.y, v.z, v.w));
    }
    // For uniforms declared with three components; the property's fourth is dropped.
    void Colour3(Uniform u, MaterialProperty property) const {
        const Vector4& v = m_.Get(property);
        GL_CALL(glUniform3f(p_.Location(u), v.x, v.y, v.z));
    }
    void Scalar(Uniform u, MaterialProperty property) const { Scalar(u, m_.GetScalar(property)); }
    void Scalar(Uniform u, float value) const { GL_CALL(glUniform1f(p_.Location(u), value)); }
    // An absent texture passes null here, which binds white, so a shader that multiplies by it
    // keeps its value unchanged.
    void Texture(int unit, MaterialTexture t) const { BindTexture(core_, unit, m_.Get(t).get(), s_); }
    GLint Location(Uniform u) const { return p_.Location(u); }

private:
    DeviceCore& core_;
    const ShaderProgram& p_;
    const Material& m_;
    const FrameSettings& s_;
};

// Expects the shared part to be set by BindMaterial already. Values used by every toon variant
// come first, the optional features after them.
void BindToon(const Binder& b, const Material& m, ProgramVariant v) {
    using P = MaterialProperty;
    using T = MaterialTexture;
    // With this feature the shade texture's unit is left as it was, so the program must not sample
    // it.
    if (!v.Has(FeatureShadeFromMain)) b.Texture(UnitShade, T::Shade);
    b.Vector(Uniform::ShadeColor, P::ShadeColor);
    b.Scalar(Uniform::ShadeShift, P::ShadeShift);
    b.Scalar(Uniform::ShadeToony, P::ShadeToony);
    b.Scalar(Uniform::ReceiveShadowRate, P::ReceiveShadowRate);
    b.Scalar(Uniform::ShadingGradeRate, P::ShadingGradeRate);
    b.Scalar(Uniform::LightColorAttenuation, P::LightColorAttenuation);
    b.Scalar(Uniform::IndirectLightIntensity, P::IndirectLightIntensity);
    if (v.Has(FeatureShadeMasks)) {
        b.Texture(UnitShadingGrade, T::ShadingGrade);
        b.Texture(UnitReceiveShadow, T::ReceiveShadow);
        // Absent, the shift texture samples white: scale it to nothing.
        b.Texture(UnitShadingShift, T::ShadingShift);
        b.Scalar(Uniform::ShadingShiftScale, m.Get(T::ShadingShift) ? m.GetScalar(P::ShadingShiftScale) : 0.0f);
    }
    if (v.Has(FeatureRim)) {
        // The rim colour applies with or without a map; only the texture depends on the second
        // feature bit.
        if (v.Has(FeatureRimMap)) b.Texture(UnitRim, T::Rim);
        b.Vector(Uniform::RimColor, P::RimColor);
        b.Scalar(Uniform::RimFresnelPower, P::RimFresnelPower);
        b.Scalar(Uniform::RimLift, P::RimLift);
        b.Scalar(Uniform::RimLightingMix, P::RimLightingMix);
    }
    if (v.Has(FeatureMatcap)) {
        b.Texture(UnitSphereAdd, T::SphereAdd);
        b.Colour3(Uniform::SphereAddColor, P::SphereAddColor);
    }
    if (v.Has(FeatureUvAnimation)) {
        b.Texture(UnitUvAnimMask, T::UvAnimMask);
        // Three scalar properties travel in one vec3: scroll along x, scroll along y, rotation.
        GL_CALL(glUniform3f(b.Location(Uniform::UvAnimation), m.GetScalar(P::UvAnimScrollX),
                            m.GetScalar(P::UvAnimScrollY), m.GetScalar(P::UvAnimRotation)));
    }
    if (v.Has(FeatureOutline)) {
        const bool world = m.GetOutlineWidthMode() == OutlineWidthMode::World;
        // The shader is told 1 for world width and 2 for any other mode; 0 is not sent from here.
        GL_CALL(glUniform1i(b.Location(Uniform::OutlineMode), world ? 1 : 2));
        // Centimetres in world mode, hundredths of the view in screen mode.
        b.Scalar(Uniform::OutlineWidth, m.GetScalar(P::OutlineWidth) * 0.01f);
        b.Scalar(Uniform::OutlineMaxDistance, P::OutlineScaledMaxDistance);
        b.Vector(Uniform::OutlineColor, P::OutlineColor);
        b.Scalar(Uniform::OutlineColorMode, P::OutlineColorMode);
        b.Scalar(Uniform::OutlineLightingMix, P::OutlineLightingMix);
        if (v.Has(FeatureOutlineWidthMap)) b.Texture(UnitOutlineWidth, T::OutlineWidth);
    }
}

} // namespace

void BindMaterial(DeviceCore& core, const ShaderProgram& p, ProgramVariant v, const Material& m,
                  const FrameSettings& settings) {
    using P = MaterialProperty;
    using T = MaterialTexture;
    const Binder b(core, p, m, settings);
    const BlendMode blend = m.GetBlendMode();
    // Both transparent modes look the same to the shader; whether depth is written is not decided
    // here.
    const bool blended = blend == BlendMode::Transparent || blend == BlendMode::TransparentZWrite;
    b.Vector(Uniform::Color, P::Color);
    b.Vector(Uniform::MainTexST, P::MainTexST);
    b.Scalar(Uniform::Cutoff, P::Cutoff);
    // 2 blends, 1 is cutout and 0 is everything else. The cutoff above is set for all modes.
    GL_CALL(glUniform1i(p.Location(Uniform::AlphaMode), blended ? 2 : (blend == BlendMode::Cutout ? 1 : 0)));
    b.Texture(UnitMain, T::Main);
    if (v.Has(FeatureNormalMap)) {
        b.Texture(UnitNormal, T::Normal);
        b.Scalar(Uniform::BumpScale, P::BumpScale);
    }
    if (v.Has(FeatureEmission)) {
        b.Texture(UnitEmission, T::Emission);
        b.Vector(Uniform::EmissionColor, P::EmissionColor);
    }
    // A variant that is neither toon nor PBR is complete at this point.
    if (v.kind == ProgramKind::Toon) BindToon(b, m, v);
    if (v.kind == ProgramKind::Pbr) {
        b.Scalar(Uniform::Metallic, P::Metallic);
        b.Scalar(Uniform::Roughness, P::Roughness);
        if (v.Has(FeatureMetallicRoughnessMap)) b.Texture(UnitMetallicRoughness, T::MetallicRoughness);
        if (v.Has(FeatureOcclusionMap)) {
            b.Texture(UnitOcclusion, T::Occlusion);
            // The strength is of use only together with the map, so it is set only when the
            // variant has one.
            b.Scalar(Uniform::OcclusionStrength, P::OcclusionStrength);
        }
    }
}

} // namespace Engine::Detail
