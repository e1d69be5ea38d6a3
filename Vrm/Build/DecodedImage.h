#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Vrm::Build {

// An image as RGBA8 pixels, first row at the top (the glTF UV origin).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels{nullptr, nullptr}; // width x height x 4 bytes
    std::vector<std::vector<std::uint8_t>> mips;                             // levels 1.. down to 1x1, when asked for
    std::string error; // why the image could not be decoded; empty on success

    std::span<const std::uint8_t> Rgba() const {
        return {pixels.get(), pixels ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0};
    }
};

// Width and height from the image's header, without decoding it; false when unreadable or
// larger than the largest texture. Thread-safe.
bool ReadImageSize(std::span<const std::uint8_t> encoded, int& width, int& height);

// PNG and JPEG, the formats of glTF's images. Thread-safe. Pictures larger than the largest
// texture are refused before their pixels are allocated.
DecodedImage DecodeImage(std::span<const std::uint8_t> encoded);

} // namespace Vrm::Build
