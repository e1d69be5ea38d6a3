#pragma once

#include "Engine/Rendering/Detail/GlObject.h"
#include "Engine/Rendering/Detail/ProgramVariant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Engine {
class Material;
}

namespace Engine::Detail {

struct DeviceCore;

// Every uniform any program has; locations are looked up once at link time (-1 when the
// variant lacks it, which GL ignores).
enum class Uniform {
    Model,
    NormalMatrix,
    ViewProj,
    Bones,
    OutlineMode,
    OutlineWidth,
    OutlineMaxDistance,
    MainTex,
    MainTexST,
    Color,
    Cutoff,
    AlphaMode,
    ShadeTex,
    EmissionMap,
    RimTex,
    ShadeColor,
    EmissionColor,
    RimColor,
    ShadeShift,
    ShadeToony,
    RimFresnelPower,
    RimLift,
    RimLightingMix,
    LightDir,
    LightColor,
    CameraPos,
    OutlineColor,
    OutlineColorMode,
    OutlineLightingMix,
    Time,
    View,
    AmbientSky,
    AmbientGround,
    ReceiveShadowRate,
    ShadingGradeRate,
    ShadingShiftScale,
    LightColorAttenuation,
    IndirectLightIntensity,
    BumpScale,
    SphereAddColor,
    UvAnimation,
    Metallic,
    Roughness,
    OcclusionStrength,
    SphereAdd,
    NormalMap,
    OutlineWidthTex,
    UvAnimMask,
    ShadingGradeTex,
    ReceiveShadowTex,
    ShadingShiftTex,
    MetallicRoughnessTex,
    OcclusionTex,
    Rect,
    UvRect,
    TargetSize,
    Texture,
    Projection,
    Count
};

// Texture units, fixed per sampler uniform.
// UnitUpload is never sampled: textures are bound there to be made or filled, so making one in
// the middle of a draw's bindings disturbs none of them.
enum TextureUnit : int {
    UnitMain = 0,
    UnitShade = 1,
    UnitEmission = 2,
    UnitRim = 3,
    UnitBones = 4,
    UnitSphereAdd = 5,
    UnitNormal = 6,
    UnitUpload = 7,
    UnitOutlineWidth = 8,
    UnitUvAnimMask = 9,
    UnitShadingGrade = 10,
    UnitReceiveShadow = 11,
    UnitMetallicRoughness = 12,
    UnitOcclusion = 13,
    UnitShadingShift = 14,
};

class ShaderProgram {
public:
    ShaderProgram(DeviceCore& core, ProgramVariant variant);
    GLuint Name() const { return program_.Name(); }
    GLint Location(Uniform u) const { return locations_[static_cast<std::size_t>(u)]; }
    // The camera whose uniforms the program holds, so each camera sets them once per program.
    std::uint64_t cameraStamp = 0;

private:
    GlObject program_;
    std::array<GLint, static_cast<std::size_t>(Uniform::Count)> locations_{};
};

// Compiles each variant once per device, on first use (or when warmed up ahead of it).
class ShaderLibrary {
public:
    explicit ShaderLibrary(DeviceCore& core) : core_(core) {}
    // Throws GraphicsDeviceError with the compiler's log when a variant does not build.
    ShaderProgram& Get(ProgramVariant variant);
    bool Has(ProgramVariant variant) const { return programs_.count(variant.Key()) != 0; }
    // Compiles every program a draw of `material` can use (its outline pass too, whatever the
    // quality level), so that no draw compiles one. Returns how many were new.
    int WarmUp(const Material& material, bool skinned, bool hasTangents);
    // A number no camera pass on this device had before, for ShaderProgram::cameraStamp.
    std::uint64_t NewCameraStamp() { return ++cameraStamps_; }

private:
    DeviceCore& core_;
    std::uint64_t cameraStamps_ = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<ShaderProgram>> programs_;
};

} // namespace Engine::Detail
