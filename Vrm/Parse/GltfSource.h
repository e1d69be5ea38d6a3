#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Vrm/Parse/JsonNode.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm {

// The glTF side of the file, parsed by the glTF library behind this class so its types stay
// out of headers. Throws ImportError for JSON or glTF the library rejects.
class GltfSource {
public:
    struct AssetInfo {
        std::string version;
        std::string minVersion;
        std::string generator;
        std::vector<std::string> extensionsUsed;
        std::vector<std::string> extensionsRequired;
    };

    // glb: a GLB container already checked by GlbContainer (canonical layout).
    GltfSource(std::span<const std::uint8_t> glb, std::span<const std::uint8_t> json,
               std::vector<std::string>& warnings);
    ~GltfSource();
    GltfSource(const GltfSource&) = delete;
    GltfSource& operator=(const GltfSource&) = delete;

    AssetInfo Asset() const;
    JsonNode RootExtension(std::string_view name) const; // absent if the file has none
    // Extensions of one node or material; absent for an index out of range or a missing one.
    JsonNode NodeExtension(std::size_t node, std::string_view name) const;
    JsonNode MaterialExtension(std::size_t material, std::string_view name) const;
    // An extension of a material's base colour texture reference (KHR_texture_transform).
    JsonNode BaseColorTextureExtension(std::size_t material, std::string_view name) const;

    // Images, textures, materials (glTF fields), meshes, skins, nodes and scene roots, in
    // engine axes (which mirror depends on document.format, set before). Image bytes move out of the source. Throws
    // ImportError for references out of range, accessors outside their buffers and data that contradicts itself.
    // `imagesRead` (when set) runs once the images and textures are complete, before the rest; the
    // meshes decode through `forEach` when set (body(0..count-1), perhaps on several threads).
    using ForEach = std::function<void(int count, const std::function<void(int)>& body)>;
    void ReadInto(VrmDocument& document, const std::function<void()>& imagesRead = {}, const ForEach& forEach = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Vrm
