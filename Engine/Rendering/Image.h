#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace Engine {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// RGBA8 pixels, first row at the top of the picture.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// PNG or JPEG (whatever the decoder reads) to RGBA8. Safe on any thread. Throws ImageError
// with the decoder's reason.
Image DecodeImage(std::span<const std::uint8_t> bytes);
// Reads and decodes a file. Throws ImageError naming the file.
Image ReadImageFile(const std::filesystem::path& path);
// Writes RGBA8 rows (top first) as PNG. Throws ImageError.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba);

} // namespace Engine
