#pragma once

#include "Vrm/Parse/GltfSource.h"

namespace Vrm {

// Throws ImportError unless the file is glTF 2.0 carrying VRM 1.0 or 0.x data and requires no
// extension this importer cannot honour.
void CheckVersionAndExtensions(const GltfSource::AssetInfo& asset, bool hasVrm0, bool hasVrm1,
                               std::vector<std::string>& warnings);

} // namespace Vrm
