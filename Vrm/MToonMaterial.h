#pragma once

#include <memory>
#include <span>

namespace Engine {
class Material;
class Texture;
} // namespace Engine

namespace Vrm {

struct VrmMaterial;

// The engine material for a file material: MToon as the toon shader, the VRM unlit shaders and
// KHR_materials_unlit as the unlit shader, other glTF materials as a toon material whose shade
// colour equals its lit colour. `textures` holds the made texture per document texture (null
// where there is none; such a slot samples as white).
std::shared_ptr<Engine::Material> MakeMaterial(const VrmMaterial& source,
                                               std::span<const std::shared_ptr<Engine::Texture>> textures);

// What primitives without a material are drawn with (glTF's default: white, lit).
std::shared_ptr<Engine::Material> MakeDefaultMaterial();

} // namespace Vrm
