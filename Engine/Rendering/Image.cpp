/*
 * Turns encoded picture bytes into RGBA8 pixels through stb and writes such pixels out as PNG.
 * Reading a file loads its bytes and hands them to the in-memory decoder. A decoding error is
 * caught there and thrown again with the path in front.
 */
#include "Engine/Rendering/Image.h"

#include "Engine/Core/FileAccess.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <limits>
#include <memory>
#include <string>

namespace Engine {

Image DecodeImage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw ImageError("no image data");
    // stb takes the length as an int, so a larger buffer is refused before the cast below could
    // change its value.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw ImageError("image data too large");
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB pictures to RGBA, whatever count it
    // reports in channels. The deleter frees stb's buffer even if the copy below throws.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4), stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        throw ImageError(std::string("cannot decode image: ") + (reason ? reason : "unknown format"));
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return image;
}

Image ReadImageFile(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    try {
        return DecodeImage(bytes);
    } catch (const ImageError& e) {
        throw ImageError(path.string() + ": " + e.what());
    }
}

void WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba) {
    // The sign test comes first, since a negative size cast to size_t would turn huge. A 2x3
    // picture needs 2 * 3 * 4 = 24 bytes; extra bytes are allowed and not written.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw ImageError("PNG of " + std::to_string(width) + "x" + std::to_string(height) + " needs more pixels");
    if (!stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4))
        throw ImageError("cannot write " + path.string());
}

} // namespace Engine
