#pragma once

#include "Engine/Math/Types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Texture;

// Toon: VRM MToon. Unlit: the base colour only. Pbr: glTF metallic-roughness under the same light.
enum class ShaderKind { Toon, Unlit, Pbr };
enum class BlendMode { Opaque, Cutout, Transparent, TransparentZWrite };
// The face that gets culled.
enum class CullMode { Off, Front, Back };
enum class OutlineWidthMode { None, World, Screen };

// Properties reachable by their VRM material names.
enum class MaterialProperty {
    Color,                    // "_Color": lit colour, times the main texture
    ShadeColor,               // "_ShadeColor"
    EmissionColor,            // "_EmissionColor"
    RimColor,                 // "_RimColor"
    OutlineColor,             // "_OutlineColor"
    MainTexST,                // "_MainTex_ST": scale x, scale y, offset x, offset y (glTF UV orientation)
    Cutoff,                   // "_Cutoff"
    ShadeShift,               // "_ShadeShift"
    ShadeToony,               // "_ShadeToony"
    RimFresnelPower,          // "_RimFresnelPower"
    RimLift,                  // "_RimLift"
    RimLightingMix,           // "_RimLightingMix"
    OutlineWidth,             // "_OutlineWidth": centimetres (world) or percent of the view (screen)
    OutlineColorMode,         // "_OutlineColorMode": 0 fixed, 1 mixed with the lit colour
    OutlineLightingMix,       // "_OutlineLightingMix"
    OutlineScaledMaxDistance, // "_OutlineScaledMaxDistance"
    ReceiveShadowRate,        // "_ReceiveShadowRate": scales the shade term (times its texture's red)
    ShadingGradeRate,         // "_ShadingGradeRate": darkens by rate * (1 - its texture's red)
    ShadingShiftScale,        // "_ShadingShiftTextureScale": its texture's red times this is added to N.L
    LightColorAttenuation,    // "_LightColorAttenuation": 1 greys the light at its brightest channel
    IndirectLightIntensity,   // "_IndirectLightIntensity": 0 ambient from every side alike, 1 along the normal
    BumpScale,                // "_BumpScale": normal map strength (glTF normalTexture.scale)
    SphereAddColor,           // "_SphereAddColor": multiplier of the matcap, white unless set
    UvAnimScrollX,            // "_UvAnimScrollX": UV per second, times the mask's red
    UvAnimScrollY,            // "_UvAnimScrollY": in glTF UV orientation (v down)
    UvAnimRotation,           // "_UvAnimRotation": turns per second about (0.5, 0.5), from +u towards +v
    Metallic,                 // "_Metallic": glTF metallicFactor
    Roughness,                // "_Roughness": glTF roughnessFactor
    OcclusionStrength,        // "_OcclusionStrength"
    Count
};

enum class MaterialTexture {
    Main,              // "_MainTex": colour (sRGB)
    Shade,             // "_ShadeTexture": colour
    Emission,          // "_EmissionMap": colour
    Rim,               // "_RimTexture": colour
    SphereAdd,         // "_SphereAdd": colour, additive matcap
    Normal,            // "_BumpMap": tangent-space normal map (linear)
    OutlineWidth,      // "_OutlineWidthTexture": red scales the outline width (linear)
    UvAnimMask,        // "_UvAnimMaskTexture": red scales the UV animation (linear)
    ShadingGrade,      // "_ShadingGradeTexture": red (linear)
    ReceiveShadow,     // "_ReceiveShadowTexture": red (linear)
    ShadingShift,      // "_ShadingShiftTexture": red (linear)
    MetallicRoughness, // "_MetallicGlossMap": glTF metallicRoughnessTexture, roughness green, metallic blue (linear)
    Occlusion,         // "_OcclusionMap": red (linear)
    Count
};

// Parameters of the toon (VRM MToon), unlit and metallic-roughness shaders. Colours are linear
// RGBA (the importer converts the file's gamma-encoded values). Shader programs live on the
// graphics device; a material holds no GL object. A term whose weight or texture is absent costs
// the shader nothing.
class Material {
public:
    explicit Material(ShaderKind kind = ShaderKind::Toon);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    ShaderKind Kind() const { return kind_; }
    void SetKind(ShaderKind kind) { kind_ = kind; }
    BlendMode GetBlendMode() const { return blendMode_; }
    void SetBlendMode(BlendMode mode) { blendMode_ = mode; }
    CullMode GetCullMode() const { return cullMode_; }
    void SetCullMode(CullMode mode) { cullMode_ = mode; }
    OutlineWidthMode GetOutlineWidthMode() const { return outlineMode_; }
    void SetOutlineWidthMode(OutlineWidthMode mode) { outlineMode_ = mode; }
    // Draw order, ascending: 2000 opaque, 2450 cut-out, 2501-2550 blended with depth write,
    // 2951-3000 blended. Unset, it follows the blend mode.
    int RenderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // By VRM property name. A name the material does not have changes nothing and returns false.
    // "_MainTex_ST_S" / "_MainTex_ST_T" set only the horizontal / vertical pair of "_MainTex_ST".
    // The floats "_BlendMode", "_CullMode" and "_OutlineWidthMode" set the modes.
    bool SetColor(std::string_view name, const Vector4& value);
    bool SetVector(std::string_view name, const Vector4& value) { return SetColor(name, value); }
    bool SetFloat(std::string_view name, float value);
    bool SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    Vector4 GetColor(std::string_view name) const; // zero for an unknown name
    Vector4 GetVector(std::string_view name) const { return GetColor(name); }
    float GetFloat(std::string_view name) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    const Vector4& Get(MaterialProperty p) const { return values_[static_cast<std::size_t>(p)]; }
    void Set(MaterialProperty p, const Vector4& v) { values_[static_cast<std::size_t>(p)] = v; }
    float GetScalar(MaterialProperty p) const { return Get(p).x; }
    void SetScalar(MaterialProperty p, float v) { values_[static_cast<std::size_t>(p)] = Vector4(v, 0, 0, 0); }
    const std::shared_ptr<Texture>& Get(MaterialTexture t) const { return textures_[static_cast<std::size_t>(t)]; }
    void Set(MaterialTexture t, std::shared_ptr<Texture> texture) {
        textures_[static_cast<std::size_t>(t)] = std::move(texture);
    }

private:
    std::string name_;
    ShaderKind kind_;
    BlendMode blendMode_ = BlendMode::Opaque;
    CullMode cullMode_ = CullMode::Back;
    OutlineWidthMode outlineMode_ = OutlineWidthMode::None;
    int renderQueue_ = -1;
    std::array<Vector4, static_cast<std::size_t>(MaterialProperty::Count)> values_;
    std::array<std::shared_ptr<Texture>, static_cast<std::size_t>(MaterialTexture::Count)> textures_;
};

} // namespace Engine
