#pragma once

#include <cstdint>

namespace Engine {
class Material;
}

namespace Engine::Detail {

enum class ProgramKind : std::uint8_t { Toon, Unlit, Pbr, UiImage, Gui };

// What one compiled program does beyond its kind's base. Scene terms a material does not use
// stay out of its program, so they cost nothing.
enum ProgramFeature : std::uint32_t {
    FeatureSkinned = 1u << 0,
    FeatureCutout = 1u << 1,
    FeatureOutline = 1u << 2,         // the outline pass of a toon material
    FeatureEmission = 1u << 3,        // toon and metallic-roughness
    FeatureRim = 1u << 4,             // toon
    FeatureNormalMap = 1u << 5,       // toon and metallic-roughness; only for meshes with tangents
    FeatureMatcap = 1u << 6,          // toon
    FeatureUvAnimation = 1u << 7,     // toon
    FeatureOutlineWidthMap = 1u << 8, // toon outline pass
    FeatureShadeMasks = 1u << 9,      // toon: shading-grade, shading-shift and receive-shadow textures
    FeatureMetallicRoughnessMap = 1u << 10,
    FeatureOcclusionMap = 1u << 11,
    FeatureShadeFromMain = 1u << 12, // toon: the shade texture is the main one, sampled once
    FeatureRimMap = 1u << 13,        // toon: a rim texture (without one the rim is untextured)
    FeatureCount = 14,
};

struct ProgramVariant {
    ProgramKind kind = ProgramKind::Toon;
    std::uint32_t features = 0;

    bool Has(ProgramFeature f) const { return (features & f) != 0; }
    std::uint32_t Key() const { return static_cast<std::uint32_t>(kind) << FeatureCount | features; }
    bool operator==(const ProgramVariant&) const = default;
};

// The program a scene draw of `material` uses: the same answer for drawing and for warming up.
ProgramVariant VariantFor(const Material& material, bool skinned, bool hasTangents, bool outline);

// Whether `material` draws an outline pass (quality allowing).
bool HasOutline(const Material& material);

} // namespace Engine::Detail
