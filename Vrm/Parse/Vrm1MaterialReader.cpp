/*
 * Replaces the MToon parameters of the materials that carry the VRM 1.0 MToon extension, working
 * from that extension and the glTF fields loaded earlier.
 */
#include <algorithm>

#include "Vrm/Parse/MToon1Mapping.h"
#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

void ReadVrm1Materials(const GltfSource& source, VrmDocument& document) {
    for (std::size_t i = 0; i < document.materials.size(); ++i) {
        VrmMaterial& material = document.materials[i];
        const JsonNode mtoon = source.MaterialExtension(i, "VRMC_materials_mtoon");
        // Without MToon the glTF fields (already read) stand; KHR_materials_unlit is its fallback.
        if (!mtoon.IsObject()) continue;
        // Labels the material in warnings: index 3 named Hair gives "material 3 (Hair)", and
        // without a name just "material 3".
        const std::string what =
            "material " + std::to_string(i) + (material.name.empty() ? "" : " (" + material.name + ")");
        material.mtoon =
            MToonFromVrm1(mtoon, material.gltf, source.BaseColorTextureExtension(i, "KHR_texture_transform"),
                          document.textures.size(), what, document.warnings);
    }
}

} // namespace Vrm
