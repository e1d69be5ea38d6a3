#include "Vrm/Build/DecodedImage.h"

#include <cstddef>
#include <cstdint>
#include <span>

// One picture's bytes through the header read and the decode. A decode either fails with a reason
// and no pixels or gives width x height x 4 bytes, every one of them readable.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    int width = 0, height = 0;
    Vrm::Build::ReadImageSize(bytes, width, height);
    const Vrm::Build::DecodedImage image = Vrm::Build::DecodeImage(bytes);
    const auto rgba = image.Rgba();
    if (image.error.empty() != (image.pixels != nullptr)) __builtin_trap();
    if (image.pixels && (image.width <= 0 || image.height <= 0)) __builtin_trap();
    unsigned sum = 0;
    for (const std::uint8_t b : rgba) sum += b;
    return sum == 1 ? 0 : 0;
}
