#pragma once

#include <string>
#include <vector>

#include "Vrm/Parse/JsonNode.h"
#include "Vrm/Parse/MToonParameters.h"
#include "Vrm/Parse/VrmMaterial.h"

namespace Vrm {

// A VRM 1.0 MToon material (its VRMC_materials_mtoon object and the glTF fields it builds on)
// as the parameters of the renderer's toon shader, the one VRM 0.x MToon materials use.
// `textureCount` bounds the texture references; bad ones are dropped with a warning.
// `baseTransform` is the base colour texture's KHR_texture_transform (absent: none).
MToonParameters MToonFromVrm1(JsonNode mtoon, const VrmGltfMaterial& gltf, JsonNode baseTransform,
                              std::size_t textureCount, const std::string& what, std::vector<std::string>& warnings);

// The 1.0 shading band [-1 + toony - shift, 1 - toony - shift] of N.L as the renderer's
// [shadeShift, mix(1, shadeShift, shadeToony)].
void ShadingBandToVrm0(float shadingShift, float shadingToony, float& shadeShift, float& shadeToony);

} // namespace Vrm
