#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "Vrm/Parse/MToonParameters.h"
#include "Vrm/Parse/VrmMaterialProperties.h"

namespace Vrm {

enum class GltfAlphaMode { Opaque, Mask, Blend };

// The glTF material's own fields (core PBR subset). Texture fields index VrmDocument::textures.
struct VrmGltfMaterial {
    glm::vec4 baseColorFactor{1.0f}; // linear
    int baseColorTexture = -1;
    int baseColorTexCoord = 0;
    float metallicFactor = 1.0f;
    float roughnessFactor = 1.0f;
    int metallicRoughnessTexture = -1; // roughness in green, metallic in blue
    int normalTexture = -1;
    float normalScale = 1.0f;
    int occlusionTexture = -1; // red
    float occlusionStrength = 1.0f;
    glm::vec3 emissiveFactor{0.0f};
    int emissiveTexture = -1;
    GltfAlphaMode alphaMode = GltfAlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
    bool unlit = false; // KHR_materials_unlit
};

struct VrmMaterial {
    std::string name;
    VrmGltfMaterial gltf;
    std::optional<VrmMaterialProperties> properties; // absent when the file has no record for it
    MToonParameters mtoon;                           // what to render with, from the record or from the glTF fields
};

} // namespace Vrm
