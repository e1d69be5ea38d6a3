#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Engine::Detail {

struct DeviceCore;

enum class ProgramKind : std::uint8_t { Toon, Unlit, UiImage, Gui };

struct ProgramVariant {
    ProgramKind kind = ProgramKind::Toon;
    bool skinned = false;
    bool cutout = false;
    bool outline = false;
    // Toon terms that most materials leave black; without them the shader skips their samples.
    bool emission = false;
    bool rim = false;
    static constexpr std::size_t Count = 4 * 32;
    std::size_t Index() const {
        return static_cast<std::size_t>(kind) * 32 + (skinned ? 1 : 0) + (cutout ? 2 : 0) + (outline ? 4 : 0) +
               (emission ? 8 : 0) + (rim ? 16 : 0);
    }
};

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
    Ambient,
    CameraPos,
    OutlineColor,
    OutlineColorMode,
    OutlineLightingMix,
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
enum TextureUnit : int { UnitMain = 0, UnitShade = 1, UnitEmission = 2, UnitRim = 3, UnitBones = 4, UnitUpload = 7 };

class ShaderProgram {
public:
    ShaderProgram(DeviceCore& core, ProgramVariant variant);
    GLuint Name() const { return program_.Name(); }
    GLint Location(Uniform u) const { return locations_[static_cast<std::size_t>(u)]; }

private:
    GlObject program_;
    std::array<GLint, static_cast<std::size_t>(Uniform::Count)> locations_{};
};

// Compiles each variant once per device, on first use.
class ShaderLibrary {
public:
    explicit ShaderLibrary(DeviceCore& core) : core_(core) {}
    // Throws GraphicsDeviceError with the compiler's log when a variant does not build.
    const ShaderProgram& Get(ProgramVariant variant);

private:
    DeviceCore& core_;
    std::array<std::unique_ptr<ShaderProgram>, ProgramVariant::Count> programs_;
};

} // namespace Engine::Detail
