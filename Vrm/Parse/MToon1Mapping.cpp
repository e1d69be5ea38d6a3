#include "Vrm/Parse/MToon1Mapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Vrm/Parse/MToonMapping.h"

namespace Vrm {

namespace {

// Screen-mode outlines of the renderer are 0.5 % of the view height per unit of width.
constexpr float ScreenWidthPerUnit = 0.005f;
// Screen-mode outlines of VRM 1.0 do not thin out with distance.
constexpr float UnboundedDistance = 1e6f;

class Reader {
public:
    Reader(JsonNode mtoon, std::size_t textureCount, const std::string& what, std::vector<std::string>& warnings)
        : mtoon_(mtoon), textureCount_(textureCount), what_(what), warnings_(warnings) {}

    int Texture(std::string_view key) const {
        const JsonNode info = mtoon_[key];
        if (!info.IsPresent()) return -1;
        const int index = info["index"].Int(-1);
        if (index < 0 || std::size_t(index) >= textureCount_) {
            warnings_.push_back(what_ + ": " + std::string(key) + " names texture " + std::to_string(index) +
                                ", which does not exist; ignored");
            return -1;
        }
        return index;
    }
    float Number(std::string_view key, float fallback, float lo, float hi) const {
        return std::clamp(mtoon_[key].Float(fallback), lo, hi);
    }
    glm::vec4 Color(std::string_view key, glm::vec3 fallback) const {
        return glm::vec4(glm::vec3(mtoon_[key].Vec4(glm::vec4(fallback, 1.0f))), 1.0f);
    }

private:
    JsonNode mtoon_;
    std::size_t textureCount_;
    const std::string& what_;
    std::vector<std::string>& warnings_;
};

} // namespace

void ShadingBandToVrm0(float shadingShift, float shadingToony, float& shadeShift, float& shadeToony) {
    shadeShift = -1.0f + shadingToony - shadingShift;
    const float hi = 1.0f - shadingToony - shadingShift;
    // hi = mix(1, lo, toony) = 1 - toony (1 - lo)
    const float span = 1.0f - shadeShift;
    shadeToony = std::abs(span) > 1e-6f ? (1.0f - hi) / span : 1.0f;
}

MToonParameters MToonFromVrm1(JsonNode mtoon, const VrmGltfMaterial& gltf, JsonNode baseTransform,
                              std::size_t textureCount, const std::string& what, std::vector<std::string>& warnings) {
    const Reader r(mtoon, textureCount, what, warnings);
    MToonParameters m = MToonFromGltf(gltf);
    m.shader = MaterialShader::MToon;

    // Render mode and order: OPAQUE, MASK, BLEND with depth writes, BLEND; the offset orders
    // within the last two only.
    const bool zWrite = mtoon["transparentWithZWrite"].Bool(false);
    const int offset = mtoon["renderQueueOffsetNumber"].Int(0);
    if (gltf.alphaMode == GltfAlphaMode::Blend) {
        m.blendMode = zWrite ? MToonBlendMode::TransparentWithZWrite : MToonBlendMode::Transparent;
        m.zWrite = zWrite;
        m.renderQueue =
            DefaultRenderQueue(m.blendMode) + (zWrite ? std::clamp(offset, 0, 9) : std::clamp(offset, -9, 0));
    }

    if (baseTransform.IsObject()) {
        const glm::vec4 o = baseTransform["offset"].Vec4(glm::vec4(0.0f));
        const glm::vec4 s = baseTransform["scale"].Vec4(glm::vec4(1.0f));
        m.mainTextureOffset = glm::vec2(o.x, o.y);
        m.mainTextureScale = glm::vec2(s.x, s.y);
        if (baseTransform["rotation"].Float(0.0f) != 0.0f)
            warnings.push_back(what + ": the base colour texture's rotation is not applied");
    }

    // The schema's default shade is white; the prose's black would darken every unset material.
    m.shadeColor = r.Color("shadeColorFactor", glm::vec3(1.0f));
    m.shadeTexture = r.Texture("shadeMultiplyTexture");
    ShadingBandToVrm0(mtoon["shadingShiftFactor"].Float(0.0f), r.Number("shadingToonyFactor", 0.9f, 0.0f, 1.0f),
                      m.shadeShift, m.shadeToony);
    m.shadingShiftTexture = r.Texture("shadingShiftTexture");
    m.shadingShiftTextureScale = mtoon["shadingShiftTexture"]["scale"].Float(1.0f);
    // Equalized GI is the ambient's sky-ground average, unequalized its value along the normal:
    // the toon shader's indirect-light intensity the other way round.
    m.indirectLightIntensity = 1.0f - r.Number("giEqualizationFactor", 0.9f, 0.0f, 1.0f);

    m.sphereAddTexture = r.Texture("matcapTexture");
    m.sphereAddColor = glm::vec3(r.Color("matcapFactor", glm::vec3(1.0f)));
    m.rimColor = r.Color("parametricRimColorFactor", glm::vec3(0.0f));
    m.rimTexture = r.Texture("rimMultiplyTexture");
    m.rimFresnelPower = std::max(0.0f, mtoon["parametricRimFresnelPowerFactor"].Float(5.0f));
    m.rimLift = mtoon["parametricRimLiftFactor"].Float(0.0f);
    m.rimLightingMix = r.Number("rimLightingMixFactor", 1.0f, 0.0f, 1.0f);

    const std::string outlineMode = mtoon["outlineWidthMode"].String();
    const float width = std::max(0.0f, mtoon["outlineWidthFactor"].Float(0.0f));
    if (outlineMode == "worldCoordinates") {
        m.outlineWidthMode = MToonOutlineWidthMode::World;
        m.outlineWidth = width * 100.0f; // metres to the renderer's centimetres
    } else if (outlineMode == "screenCoordinates") {
        m.outlineWidthMode = MToonOutlineWidthMode::Screen;
        m.outlineWidth = width / ScreenWidthPerUnit;
        m.outlineScaledMaxDistance = UnboundedDistance;
    } else {
        m.outlineWidthMode = MToonOutlineWidthMode::None;
        m.outlineWidth = 0.0f;
    }
    m.outlineWidthTexture = r.Texture("outlineWidthMultiplyTexture");
    m.outlineWidthChannel = 1; // green
    m.outlineColor = r.Color("outlineColorFactor", glm::vec3(0.0f));
    // outline = colour * lerp(1, surface, mix): the renderer's mixed mode.
    m.outlineColorMode = MToonOutlineColorMode::Mixed;
    m.outlineLightingMix = r.Number("outlineLightingMixFactor", 1.0f, 0.0f, 1.0f);

    m.uvAnimMaskTexture = r.Texture("uvAnimationMaskTexture");
    m.uvAnimMaskChannel = 2; // blue
    m.uvAnimScroll = glm::vec2(mtoon["uvAnimationScrollXSpeedFactor"].Float(0.0f),
                               mtoon["uvAnimationScrollYSpeedFactor"].Float(0.0f));
    // Radians per second to turns per second.
    m.uvAnimRotation = mtoon["uvAnimationRotationSpeedFactor"].Float(0.0f) / (2.0f * std::numbers::pi_v<float>);
    return m;
}

} // namespace Vrm
