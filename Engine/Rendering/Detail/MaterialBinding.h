#pragma once

#include "Engine/Rendering/Detail/ProgramVariant.h"

namespace Engine {
class Material;
}

namespace Engine::Detail {

struct DeviceCore;
struct FrameSettings;
class ShaderProgram;

// Sets the material's uniforms and binds its textures for the program in use; only what the
// variant samples is bound.
void BindMaterial(DeviceCore& core, const ShaderProgram& program, ProgramVariant variant, const Material& material,
                  const FrameSettings& settings);

} // namespace Engine::Detail
