/*
 * Decides whether a file can be imported at all, from its glTF version, the presence of VRM data
 * and the extensions it requires. The first failed test throws, so the version is reported before
 * anything else.
 */
#include "Vrm/Parse/ExtensionCheck.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Vrm/Parse/ImportError.h"

namespace Vrm {
namespace {

// These would be refused as unsupported anyway; the separate list gives them a clearer message.
constexpr std::array<std::string_view, 3> CompressionExtensions{"KHR_draco_mesh_compression", "EXT_meshopt_compression",
                                                                "KHR_meshopt_compression"};

// KHR_mesh_quantization only widens the accessor types, which the decoder reads anyway.
constexpr std::array<std::string_view, 7> SupportedRequired{
    "KHR_materials_unlit",  "KHR_mesh_quantization", "VRM", "VRMC_vrm", "VRMC_springBone",
    "VRMC_materials_mtoon", "VRMC_node_constraint"};

bool Contains(auto const& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Accepts "2" and "2.1" but not "20", since the dot is part of the prefix.
bool IsVersion2(const std::string& version) { return version == "2" || version.rfind("2.", 0) == 0; }

} // namespace

void CheckVersionAndExtensions(const GltfSource::AssetInfo& asset, bool hasVrm0, bool hasVrm1,
                               std::vector<std::string>& warnings) {
    if (!IsVersion2(asset.version))
        throw ImportError("unsupported glTF version '" + asset.version + "' (expected 2.0)");
    // Stricter than the version test: a file of version 2.1 passes, but one that needs at least
    // 2.1 does not.
    if (!asset.minVersion.empty() && asset.minVersion != "2.0" && asset.minVersion != "2")
        throw ImportError("unsupported glTF version: the file requires at least " + asset.minVersion);

    if (!hasVrm0 && !hasVrm1)
        throw ImportError("not a VRM file: extensions.VRM is missing (and so is extensions.VRMC_vrm)");

    for (const auto& name : asset.extensionsRequired) {
        if (Contains(CompressionExtensions, name))
            throw ImportError("unsupported compression: the file requires " + name);
        // Tolerated although required: the file loads, with a warning that its textures may look
        // wrong.
        if (name == "KHR_texture_transform") {
            warnings.push_back("KHR_texture_transform is required but not applied to glTF texture slots");
            continue;
        }
        if (!Contains(SupportedRequired, name)) throw ImportError("unsupported required extension " + name);
    }
}

} // namespace Vrm
