#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vrm {

// Encoded image bytes as stored in the file. Decoding is left to the texture loader so that
// it can run off the main thread.
struct VrmImage {
    std::string name;
    std::string mimeType;            // "image/png", "image/jpeg", ...; sniffed from the bytes if the file omits it
    std::vector<std::uint8_t> bytes; // empty when the image could not be read (see the document's warnings)
};

} // namespace Vrm
