#pragma once

#include "Engine/Rendering/Detail/GlObject.h"
#include "Engine/Rendering/Detail/ProgramVariant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine::Detail {

struct DeviceCore;
class UploadQueue;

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

// One linked program of a variant, with its uniform locations and its sampler units set.
class ShaderProgram {
public:
    // Compiles and links it on the current context. Throws GraphicsDeviceError with the
    // compiler's log when the variant does not build.
    ShaderProgram(DeviceCore& core, ProgramVariant variant);
    // Names it on the current context and leaves its compile and link to a job on `uploads`,
    // whose context shares this one's programs; Finish then completes it here.
    static std::unique_ptr<ShaderProgram> LinkInBackground(DeviceCore& core, UploadQueue& uploads,
                                                           ProgramVariant variant);
    // A program still linking in the background is not ready: Finish waits for it first.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // True until a background link is finished here.
    bool Pending() const { return background_ != nullptr; }
    // True while a background link has not reached a point where Finish need not wait.
    bool Linking() const;
    // The current context's part of a background link: the link status (throwing as the
    // constructor does), uniform locations and sampler units. Waits for the job while it runs;
    // does the compile and link itself when the job has not begun or found no context.
    void Finish(DeviceCore& core);

    GLuint Name() const { return program_.Name(); }
    GLint Location(Uniform u) const { return locations_[static_cast<std::size_t>(u)]; }
    // The camera whose uniforms the program holds, so each camera sets them once per program.
    std::uint64_t cameraStamp = 0;

private:
    struct Background;
    explicit ShaderProgram(GlObject program) : program_(std::move(program)) {}
    void Complete(DeviceCore& core, const std::string& compileError);

    GlObject program_;
    std::array<GLint, static_cast<std::size_t>(Uniform::Count)> locations_{};
    std::shared_ptr<Background> background_;
};

} // namespace Engine::Detail
