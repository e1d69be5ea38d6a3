/*
 * Reads the file's VRM material records and pairs them with the materials already in the document.
 * ReadMaterialProperties turns each list entry into a record with ReadRecord, lets RecordFor
 * choose one per material, then derives the toon parameters from the record and the material's
 * glTF fields. The document's textures and materials must be filled in first, since texture
 * indices are checked against the former and the loop runs over the latter.
 */
#include <optional>

#include "Vrm/Parse/MToonMapping.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {
namespace {

VrmMaterialProperties ReadRecord(JsonNode entry, std::size_t index, VrmDocument& document) {
    VrmMaterialProperties p;
    p.name = entry["name"].String();
    p.shader = entry["shader"].String();
    p.renderQueue = entry["renderQueue"].Int(-1);
    for (const auto& [key, value] : entry["floatProperties"].Members())
        if (value.IsNumber()) p.floatProperties.emplace(key, value.Float(0.0f));
    for (const auto& [key, value] : entry["vectorProperties"].Members())
        if (value.IsArray()) p.vectorProperties.emplace(key, value.Vec4(glm::vec4(0.0f)));
    // The -1 fallback fails the range check too, so an entry without a usable index is dropped
    // with a warning. Later code can then index the document's textures with whatever this map
    // holds.
    for (const auto& [key, value] : entry["textureProperties"].Members()) {
        const int texture = value.Int(-1);
        if (texture >= 0 && std::size_t(texture) < document.textures.size()) {
            p.textureProperties.emplace(key, texture);
        } else {
            document.warnings.push_back("material properties " + std::to_string(index) + ": " + key +
                                        " names texture " + std::to_string(texture) +
                                        ", which does not exist; ignored");
        }
    }
    for (const auto& [key, value] : entry["keywordMap"].Members())
        if (value.IsBool()) p.keywordMap.emplace(key, value.Bool(false));
    for (const auto& [key, value] : entry["tagMap"].Members())
        if (value.IsString()) p.tagMap.emplace(key, value.String());
    return p;
}

// The record for material m: the one with its name (the same index first), else the one at its
// index, as exporters that leave names empty still keep the order.
std::optional<std::size_t> RecordFor(std::size_t m, const std::vector<VrmMaterialProperties>& records,
                                     const std::string& name) {
    // Testing the same index first keeps materials with equal names apart: if materials 1 and 4
    // are both called "Face" and so are records 1 and 4, a plain search would give record 1 to
    // both.
    if (m < records.size() && records[m].name == name) return m;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name) return i;
    if (m < records.size()) return m;
    return std::nullopt;
}

} // namespace

void ReadMaterialProperties(JsonNode list, VrmDocument& document) {
    std::vector<VrmMaterialProperties> records;
    records.reserve(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) records.push_back(ReadRecord(list.At(i), i, document));

    for (std::size_t m = 0; m < document.materials.size(); ++m) {
        VrmMaterial& material = document.materials[m];
        const auto record = RecordFor(m, records, material.name);
        if (!record) continue; // keeps the parameters derived from the glTF material
        if (records[*record].name != material.name)
            document.warnings.push_back("material " + std::to_string(m) + " '" + material.name +
                                        "' matched to VRM material record '" + records[*record].name + "' by index");
        // The record is copied, not moved, because RecordFor can return the same one for several
        // materials.
        material.properties = records[*record];
        material.mtoon = MToonFromProperties(*material.properties, material.gltf);
    }
}

} // namespace Vrm
