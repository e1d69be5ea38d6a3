#include "Vrm/Build/DecodedImage.h"

#include <png.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Vrm::Build {

namespace {
constexpr int MaxSide = 16384; // the largest texture the renderer makes

bool IsPng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool InRange(int width, int height) { return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide; }

std::string OutOfRange(int width, int height) {
    return "image size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range (at most " +
           std::to_string(MaxSide) + " per side)";
}

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// What libpng's callbacks share with the read; plain data, since errors leave through longjmp.
struct PngRead {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    char error[160] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->error, sizeof read->error, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, std::size_t count) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (count > read->bytes.size() - read->offset) png_error(png, "the data ends early");
    std::memcpy(out, read->bytes.data() + read->offset, count);
    read->offset += count;
}

// RGBA8 as stb gives it: palettes, transparency keys and grey expanded, 16 bits cut to their
// high byte, no gamma applied; lenient as stb is about checksums. Nothing here may own a
// resource across libpng's calls, which leave by longjmp on an error.
std::uint8_t* DecodePngPixels(PngRead& read, int& width, int& height, bool& noMemory) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(read.error, sizeof read.error, "no memory for the decoder");
        return nullptr;
    }
    std::uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        std::free(pixels);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, &read, ReadPngBytes);
    png_set_user_limits(png, MaxSide, MaxSide);
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row layout");
    pixels =
        static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<std::size_t>(height)));
    if (!pixels || !rows) {
        noMemory = true;
        png_error(png, "no memory for the pixels");
    }
    for (int y = 0; y < height; ++y)
        rows[y] = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    png_read_image(png, rows);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

DecodedImage DecodePng(std::span<const std::uint8_t> bytes) {
    DecodedImage result;
    // The header chunk comes first; its size is refused before the decoder starts.
    if (bytes.size() >= 24 && std::memcmp(&bytes[12], "IHDR", 4) == 0) {
        const std::uint32_t w = BigEndian(&bytes[16]), h = BigEndian(&bytes[20]);
        if (w > MaxSide || h > MaxSide) {
            result.error = OutOfRange(static_cast<int>(std::min<std::uint32_t>(w, INT_MAX)),
                                      static_cast<int>(std::min<std::uint32_t>(h, INT_MAX)));
            return result;
        }
    }
    PngRead read{bytes};
    int w = 0, h = 0;
    bool noMemory = false;
    result.pixels = {DecodePngPixels(read, w, h, noMemory), std::free};
    if (!result.pixels) {
        result.error =
            noMemory ? "no memory for the image's pixels"
                     : std::string(w > 0 ? "the image does not decode (" : "not a readable image (") + read.error + ")";
        return result;
    }
    result.width = w;
    result.height = h;
    return result;
}

DecodedImage DecodeWithStb(std::span<const std::uint8_t> encoded) {
    DecodedImage result;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(encoded.data());
    const int length = static_cast<int>(encoded.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
        result.error = std::string("not a readable image (") + stbi_failure_reason() + ")";
        return result;
    }
    if (!InRange(w, h)) {
        result.error = OutOfRange(w, h);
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

using TurboJpeg = std::unique_ptr<void, int (*)(tjhandle)>;

TurboJpeg MakeTurboJpeg() { return {tjInitDecompress(), tjDestroy}; }

bool ReadJpegHeader(tjhandle handle, std::span<const std::uint8_t> bytes, int& width, int& height, int& colourSpace,
                    std::string& error) {
    int subsampling = 0;
    width = height = 0;
    if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourSpace)) {
        error = std::string("not a readable image (") + tjGetErrorStr2(handle) + ")";
        return false;
    }
    // Data that ends among the tables reads as a header without a frame.
    if (width <= 0 || height <= 0) {
        error = "not a readable image (the JPEG ends before its frame header)";
        return false;
    }
    return true;
}

DecodedImage DecodeJpeg(std::span<const std::uint8_t> bytes) {
    DecodedImage result;
    const TurboJpeg jpeg = MakeTurboJpeg();
    if (!jpeg) return DecodeWithStb(bytes);
    int w = 0, h = 0, colourSpace = 0;
    if (!ReadJpegHeader(jpeg.get(), bytes, w, h, colourSpace, result.error)) return result;
    // Printers' colour spaces, which this decoder does not turn into RGB.
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) return DecodeWithStb(bytes);
    if (!InRange(w, h)) {
        result.error = OutOfRange(w, h);
        return result;
    }
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    result.pixels = {static_cast<std::uint8_t*>(std::malloc(size)), std::free};
    if (!result.pixels) {
        result.error = "no memory for the image's " + std::to_string(size) + " bytes of pixels";
        return result;
    }
    // A stream cut short or a marker out of place only warns: the rest of the picture is grey,
    // as other readers show it. A progressive picture of endless scans is refused.
    if (tjDecompress2(jpeg.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), result.pixels.get(), w, 0, h,
                      TJPF_RGBA, TJFLAG_LIMITSCANS) &&
        tjGetErrorCode(jpeg.get()) != TJERR_WARNING) {
        result.pixels.reset();
        result.error = std::string("the image does not decode (") + tjGetErrorStr2(jpeg.get()) + ")";
        return result;
    }
    result.width = w;
    result.height = h;
    return result;
}

} // namespace

bool ReadImageSize(std::span<const std::uint8_t> encoded, int& width, int& height) {
    if (encoded.empty() || encoded.size() > static_cast<std::size_t>(INT_MAX)) return false;
    if (IsJpeg(encoded)) {
        const TurboJpeg jpeg = MakeTurboJpeg();
        int colourSpace = 0;
        std::string error;
        if (jpeg)
            return ReadJpegHeader(jpeg.get(), encoded, width, height, colourSpace, error) && InRange(width, height);
    }
    int channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(encoded.data()), static_cast<int>(encoded.size()),
                               &width, &height, &channels))
        return false;
    return InRange(width, height);
}

DecodedImage DecodeImage(std::span<const std::uint8_t> encoded) {
    if (encoded.empty()) {
        DecodedImage result;
        result.error = "the image has no bytes";
        return result;
    }
    if (encoded.size() > static_cast<std::size_t>(INT_MAX)) {
        DecodedImage result;
        result.error = "the image is larger than 2 GiB";
        return result;
    }
    if (IsPng(encoded)) return DecodePng(encoded);
    if (IsJpeg(encoded)) return DecodeJpeg(encoded);
    return DecodeWithStb(encoded);
}

} // namespace Vrm::Build
