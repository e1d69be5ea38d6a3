/*
 * Builds the toon shader's parameters from a material's VRM 0.x properties or, failing that, from
 * its plain glTF fields. MToonFromProperties picks the route by shader name: MToon reads the full
 * property set, Unlit a small part of it, and other names go to MToonFromGltf. PropertyReader
 * supplies a default for each property the file leaves out. In each route the blend mode is
 * settled first, because depth writing and the render queue are derived from it. Texture
 * coordinates are converted from bottom-left to top-left origin along the way.
 */
#include "Vrm/Parse/MToonMapping.h"

#include <cmath>
#include <string_view>

#include "Vrm/Parse/ColorSpace.h"
#include "Vrm/Parse/TextUtil.h"

namespace Vrm {
namespace {

// Keeps a reference to the properties, so it must not outlive them. Textures that are not listed
// read as -1, meaning none.
class PropertyReader {
public:
    explicit PropertyReader(const VrmMaterialProperties& p) : p_(p) {}

    bool Has(const std::string& name) const { return p_.floatProperties.count(name) != 0; }
    float Float(const std::string& name, float fallback) const {
        const auto it = p_.floatProperties.find(name);
        return it == p_.floatProperties.end() ? fallback : it->second;
    }
    // Rounds to the nearest whole number and replaces anything outside 0 to max, so callers can
    // cast the result straight to an enum. With max 3, 2.6 gives 3, but 3.6 rounds to 4 and gives
    // the fallback.
    int Enum(const std::string& name, int fallback, int max) const {
        const float value = Float(name, float(fallback));
        const long rounded = std::lround(value);
        return rounded < 0 || rounded > max ? fallback : int(rounded);
    }
    glm::vec4 Vector(const std::string& name, glm::vec4 fallback) const {
        const auto it = p_.vectorProperties.find(name);
        return it == p_.vectorProperties.end() ? fallback : it->second;
    }
    // The fallback is converted too, so defaults must be written in the file's colour space, not
    // in linear values.
    glm::vec4 Color(const std::string& name, glm::vec4 fallback) const { return ColorToLinear(Vector(name, fallback)); }
    int Texture(const std::string& name) const {
        const auto it = p_.textureProperties.find(name);
        return it == p_.textureProperties.end() ? -1 : it->second;
    }
    bool Keyword(const std::string& name) const {
        const auto it = p_.keywordMap.find(name);
        return it != p_.keywordMap.end() && it->second;
    }

private:
    const VrmMaterialProperties& p_;
};

// An explicit _BlendMode wins, and the shader keywords are consulted only without one. Alpha test
// is checked before alpha blend, so a material with both enabled becomes Cutout.
MToonBlendMode BlendModeOf(const PropertyReader& r) {
    if (r.Has("_BlendMode")) return MToonBlendMode(r.Enum("_BlendMode", 0, 3));
    if (r.Keyword("_ALPHATEST_ON")) return MToonBlendMode::Cutout;
    // _ZWrite is a float flag split at 0.5; when absent it reads as 0, which selects plain
    // Transparent.
    if (r.Keyword("_ALPHABLEND_ON"))
        return r.Float("_ZWrite", 0.0f) >= 0.5f ? MToonBlendMode::TransparentWithZWrite : MToonBlendMode::Transparent;
    return MToonBlendMode::Opaque;
}

void ApplyMainTexture(MToonParameters& m, const PropertyReader& r) {
    m.mainTexture = r.Texture("_MainTex");
    // Stored as (offsetX, offsetY, scaleX, scaleY) in bottom-left UVs.
    const glm::vec4 st = r.Vector("_MainTex", glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    m.mainTextureScale = {st.z, st.w};
    // Flipping V turns v * scale + offset into v * scale + (1 - offset - scale). The lower half of
    // an image, offset 0 and scale 0.5, thus starts at 0.5 when measured from the top, and the
    // default of offset 0 and scale 1 stays at 0.
    m.mainTextureOffset = {st.x, 1.0f - st.y - st.w};
}

// Needs m.blendMode set already, as both defaults depend on it. A render queue of zero or less
// counts as unset.
void FinishPipelineState(MToonParameters& m, const VrmMaterialProperties& p, const PropertyReader& r) {
    m.zWrite = r.Has("_ZWrite") ? r.Float("_ZWrite", 1.0f) >= 0.5f : m.blendMode != MToonBlendMode::Transparent;
    m.renderQueue = p.renderQueue > 0 ? p.renderQueue : DefaultRenderQueue(m.blendMode);
}

MToonParameters Unlit(MaterialShader shader, const VrmMaterialProperties& p, const VrmGltfMaterial& gltf) {
    const PropertyReader r(p);
    MToonParameters m;
    m.shader = shader;
    switch (shader) {
    case MaterialShader::UnlitCutout: m.blendMode = MToonBlendMode::Cutout; break;
    case MaterialShader::UnlitTransparent: m.blendMode = MToonBlendMode::Transparent; break;
    case MaterialShader::UnlitTransparentZWrite: m.blendMode = MToonBlendMode::TransparentWithZWrite; break;
    default: m.blendMode = MToonBlendMode::Opaque; break;
    }
    // Without _CullMode the glTF doubleSided flag decides, unlike in MToon, where the default is 2
    // regardless of it.
    m.cullMode = MToonCullMode(r.Enum("_CullMode", gltf.doubleSided ? 0 : 2, 2));
    m.cutoff = r.Float("_Cutoff", 0.5f);
    m.color = r.Color("_Color", glm::vec4(1.0f));
    ApplyMainTexture(m, r);
    // Shade copies the lit colour and texture, so both sides of the shading band get the same
    // surface colour. This has to follow ApplyMainTexture, which sets mainTexture.
    m.shadeColor = m.color;
    m.shadeTexture = m.mainTexture;
    // Depth writing follows the blend mode alone here; a _ZWrite property in the file is not read.
    m.zWrite = m.blendMode != MToonBlendMode::Transparent;
    m.renderQueue = p.renderQueue > 0 ? p.renderQueue : DefaultRenderQueue(m.blendMode);
    return m;
}

// Takes no glTF material, so properties the file omits get the defaults written here, not the glTF
// values.
MToonParameters MToon(const VrmMaterialProperties& p) {
    const PropertyReader r(p);
    MToonParameters m;
    m.shader = MaterialShader::MToon;
    m.blendMode = BlendModeOf(r);
    m.cullMode = MToonCullMode(r.Enum("_CullMode", 2, 2));
    m.cutoff = r.Float("_Cutoff", 0.5f);

    m.color = r.Color("_Color", glm::vec4(1.0f));
    ApplyMainTexture(m, r);
    m.shadeColor = r.Color("_ShadeColor", glm::vec4(0.97f, 0.81f, 0.86f, 1.0f));
    m.shadeTexture = r.Texture("_ShadeTexture");
    // Without its own shade texture the material reuses the main one, so shaded areas keep their
    // pattern and are tinted by shadeColor.
    if (m.shadeTexture < 0) m.shadeTexture = m.mainTexture;
    m.shadeShift = r.Float("_ShadeShift", 0.0f);
    m.shadeToony = r.Float("_ShadeToony", 0.9f);
    m.receiveShadowRate = r.Float("_ReceiveShadowRate", 1.0f);
    m.receiveShadowTexture = r.Texture("_ReceiveShadowTexture");
    m.shadingGradeRate = r.Float("_ShadingGradeRate", 1.0f);
    m.shadingGradeTexture = r.Texture("_ShadingGradeTexture");
    m.lightColorAttenuation = r.Float("_LightColorAttenuation", 0.0f);
    m.indirectLightIntensity = r.Float("_IndirectLightIntensity", 0.1f);

    m.normalTexture = r.Texture("_BumpMap");
    m.normalScale = r.Float("_BumpScale", 1.0f);

    m.emissionColor = r.Color("_EmissionColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    m.emissionTexture = r.Texture("_EmissionMap");

    m.rimColor = r.Color("_RimColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    m.rimTexture = r.Texture("_RimTexture");
    m.rimFresnelPower = r.Float("_RimFresnelPower", 1.0f);
    m.rimLift = r.Float("_RimLift", 0.0f);
    m.rimLightingMix = r.Float("_RimLightingMix", 0.0f);

    m.sphereAddTexture = r.Texture("_SphereAdd");

    m.outlineWidthMode = MToonOutlineWidthMode(r.Enum("_OutlineWidthMode", 0, 2));
    m.outlineWidth = r.Float("_OutlineWidth", 0.5f);
    m.outlineScaledMaxDistance = r.Float("_OutlineScaledMaxDistance", 1.0f);
    m.outlineWidthTexture = r.Texture("_OutlineWidthTexture");
    m.outlineColor = r.Color("_OutlineColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    m.outlineColorMode = MToonOutlineColorMode(r.Enum("_OutlineColorMode", 0, 1));
    m.outlineLightingMix = r.Float("_OutlineLightingMix", 1.0f);

    // V runs the other way in glTF UVs, and so does the rotation.
    m.uvAnimScroll = {r.Float("_UvAnimScrollX", 0.0f), -r.Float("_UvAnimScrollY", 0.0f)};
    m.uvAnimRotation = -r.Float("_UvAnimRotation", 0.0f);
    m.uvAnimMaskTexture = r.Texture("_UvAnimMaskTexture");

    FinishPipelineState(m, p, r);
    return m;
}

} // namespace

// Lower queues are for opaque surfaces, higher ones for blended. The gap between 2501 and 3000
// leaves room for the VRM 1.0 offsets: depth-writing materials use 2501 to 2510, the others 2991
// to 3000.
int DefaultRenderQueue(MToonBlendMode mode) {
    switch (mode) {
    case MToonBlendMode::Opaque: return 2000;
    case MToonBlendMode::Cutout: return 2450;
    case MToonBlendMode::TransparentWithZWrite: return 2501;
    case MToonBlendMode::Transparent: return 3000;
    }
    return 2000;
}

// Same flip as in ApplyMainTexture, but here scale comes first and offset second: (1, 0.5, 0, 0.1)
// becomes (1, 0.5, 0, 0.4).
glm::vec4 TextureTransformToGltf(glm::vec4 st) { return {st.x, st.y, st.z, 1.0f - st.w - st.y}; }

// Also the starting point for VRM 1.0 MToon materials, which then overwrite the shader and toon
// fields, so a change here reaches them as well.
MToonParameters MToonFromGltf(const VrmGltfMaterial& gltf) {
    MToonParameters m;
    m.shader = MaterialShader::Gltf;
    switch (gltf.alphaMode) {
    case GltfAlphaMode::Opaque: m.blendMode = MToonBlendMode::Opaque; break;
    case GltfAlphaMode::Mask: m.blendMode = MToonBlendMode::Cutout; break;
    case GltfAlphaMode::Blend: m.blendMode = MToonBlendMode::Transparent; break;
    }
    m.cullMode = gltf.doubleSided ? MToonCullMode::Off : MToonCullMode::Back;
    m.cutoff = gltf.alphaCutoff;
    // Copied without ColorToLinear, because glTF colour factors are already linear.
    m.color = gltf.baseColorFactor;
    m.mainTexture = gltf.baseColorTexture;
    m.shadeColor = m.color;
    m.shadeTexture = m.mainTexture;
    m.normalTexture = gltf.normalTexture;
    m.normalScale = gltf.normalScale;
    m.emissionColor = glm::vec4(gltf.emissiveFactor, 1.0f);
    m.emissionTexture = gltf.emissiveTexture;
    m.zWrite = m.blendMode != MToonBlendMode::Transparent;
    m.renderQueue = DefaultRenderQueue(m.blendMode);
    return m;
}

// Names are compared without regard to case. An unknown or empty shader name is no error: the
// material is then built from its glTF fields and the VRM properties are ignored.
MToonParameters MToonFromProperties(const VrmMaterialProperties& properties, const VrmGltfMaterial& gltf) {
    const std::string_view shader = properties.shader;
    if (EqualsIgnoreCase(shader, "VRM/MToon")) return MToon(properties);
    if (EqualsIgnoreCase(shader, "VRM/UnlitTexture")) return Unlit(MaterialShader::UnlitTexture, properties, gltf);
    if (EqualsIgnoreCase(shader, "VRM/UnlitCutout")) return Unlit(MaterialShader::UnlitCutout, properties, gltf);
    if (EqualsIgnoreCase(shader, "VRM/UnlitTransparent"))
        return Unlit(MaterialShader::UnlitTransparent, properties, gltf);
    if (EqualsIgnoreCase(shader, "VRM/UnlitTransparentZWrite"))
        return Unlit(MaterialShader::UnlitTransparentZWrite, properties, gltf);
    return MToonFromGltf(gltf);
}

} // namespace Vrm
