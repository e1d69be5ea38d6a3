#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm {

// Reads a VRM 1.0 or 0.x file (a GLB container) into a validated document in engine axes.
// Throws ImportError saying what is wrong when the bytes are not an importable VRM file.
// Touches no engine object, so it runs on any thread; images stay encoded.
VrmDocument ParseGlb(std::span<const std::uint8_t> bytes);
// The same into `document`, calling `imagesRead` as soon as its images are complete (they do not
// change after it), before the meshes and the VRM records are read.
void ParseGlb(std::span<const std::uint8_t> bytes, VrmDocument& document, const std::function<void()>& imagesRead);

} // namespace Vrm
