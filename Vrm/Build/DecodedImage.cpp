#include "Vrm/Build/DecodedImage.h"

#include <stb/stb_image.h>

#include <climits>
#include <string>

namespace Vrm::Build {

namespace {
constexpr int MaxSide = 16384; // the largest texture the renderer makes
}

bool ReadImageSize(std::span<const std::uint8_t> encoded, int& width, int& height) {
    int channels = 0;
    if (encoded.empty() || encoded.size() > static_cast<std::size_t>(INT_MAX)) return false;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(encoded.data()), static_cast<int>(encoded.size()),
                               &width, &height, &channels))
        return false;
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide;
}

DecodedImage DecodeImage(std::span<const std::uint8_t> encoded) {
    DecodedImage result;
    if (encoded.empty()) {
        result.error = "the image has no bytes";
        return result;
    }
    if (encoded.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = "the image is larger than 2 GiB";
        return result;
    }
    const auto* bytes = reinterpret_cast<const stbi_uc*>(encoded.data());
    const int length = static_cast<int>(encoded.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
        result.error = std::string("not a readable image (") + stbi_failure_reason() + ")";
        return result;
    }
    if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) {
        result.error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range (at most " +
                       std::to_string(MaxSide) + " per side)";
        return result;
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!pixels) {
        result.error = std::string("the image does not decode (") + stbi_failure_reason() + ")";
        return result;
    }
    result.width = w;
    result.height = h;
    result.pixels = {pixels, stbi_image_free};
    return result;
}

} // namespace Vrm::Build
