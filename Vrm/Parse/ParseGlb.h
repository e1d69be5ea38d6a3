#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm {

// Reads a VRM 1.0 or 0.x file (a GLB container) into a validated document in engine axes.
// Throws ImportError saying what is wrong when the bytes are not an importable VRM file.
// Touches no engine object, so it runs on any thread; images stay encoded.
VrmDocument ParseGlb(std::span<const std::uint8_t> bytes);
struct ParseOptions {
    // Runs as soon as the document's images and textures are complete (they do not change after
    // it), before the meshes and the VRM records are read, with the image the file names as its
    // thumbnail (-1: none), which the avatar itself may never sample.
    std::function<void(int thumbnail)> imagesRead;
    // Runs body(0) to body(count - 1), each once, perhaps on several threads at once, and returns
    // when all have: the meshes decode through it.
    std::function<void(int count, const std::function<void(int)>& body)> forEach;
    // Runs once the document is complete (it does not change after it), before the parse frees
    // what it read the file with.
    std::function<void()> documentRead;
    // Given what the parse read the file with once the document is complete (the glTF library's
    // copy of the file's buffers: megabytes whose pages take milliseconds to give back), to free
    // it elsewhere; unset, the parse frees it on its way out.
    std::function<void(std::shared_ptr<void> reading)> release;
};
// The same into `document`.
void ParseGlb(std::span<const std::uint8_t> bytes, VrmDocument& document, const ParseOptions& options);

} // namespace Vrm
