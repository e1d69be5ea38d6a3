#pragma once

#include <memory>
#include <span>

namespace Engine {
class Material;
class Texture;
} // namespace Engine

namespace Vrm {

struct VrmMaterial;

// The made texture per document texture, once as colour (sRGB) and once as data (linear); null
// where there is none or the materials do not use it that way (such a slot samples as white).
struct MaterialTextures {
    std::span<const std::shared_ptr<Engine::Texture>> colour;
    std::span<const std::shared_ptr<Engine::Texture>> data;
};

// The engine material for a file material: MToon as the toon shader, the VRM unlit shaders and
// KHR_materials_unlit as the unlit shader, other glTF materials as metallic-roughness.
std::shared_ptr<Engine::Material> MakeMaterial(const VrmMaterial& source, const MaterialTextures& textures);

// What primitives without a material are drawn with (glTF's default material).
std::shared_ptr<Engine::Material> MakeDefaultMaterial();

} // namespace Vrm
