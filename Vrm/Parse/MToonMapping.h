#pragma once

#include <glm/glm.hpp>

#include "Vrm/Parse/MToonParameters.h"
#include "Vrm/Parse/VrmMaterial.h"
#include "Vrm/Parse/VrmMaterialProperties.h"

namespace Vrm {

// For materials without a VRM record or with a shader other than MToon and the unlit family:
// the glTF fields expressed as toon parameters with shade = lit, which renders them flat.
MToonParameters MToonFromGltf(const VrmGltfMaterial& gltf);

// From the file's VRM record; glTF fields fill in only where the record has no opinion.
MToonParameters MToonFromProperties(const VrmMaterialProperties& properties, const VrmGltfMaterial& gltf);

// _MainTex_ST (scaleX, scaleY, offsetX, offsetY) from bottom-left to glTF (top-left) UVs.
glm::vec4 TextureTransformToGltf(glm::vec4 st);

int DefaultRenderQueue(MToonBlendMode mode);

} // namespace Vrm
