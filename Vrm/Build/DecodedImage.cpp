#include "Vrm/Build/DecodedImage.h"

#include <png.h>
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

// The header chunk comes first, at a fixed place, its size before anything else.
bool ReadPngHeader(std::span<const std::uint8_t> bytes, std::uint32_t& width, std::uint32_t& height) {
    if (bytes.size() < 24 || std::memcmp(&bytes[12], "IHDR", 4) != 0) return false;
    width = BigEndian(&bytes[16]);
    height = BigEndian(&bytes[20]);
    return true;
}

DecodedImage DecodePng(std::span<const std::uint8_t> bytes) {
    DecodedImage result;
    // A size beyond the largest texture is refused before the decoder starts.
    std::uint32_t headerWidth = 0, headerHeight = 0;
    if (ReadPngHeader(bytes, headerWidth, headerHeight) && (headerWidth > MaxSide || headerHeight > MaxSide)) {
        result.error = OutOfRange(static_cast<int>(std::min<std::uint32_t>(headerWidth, INT_MAX)),
                                  static_cast<int>(std::min<std::uint32_t>(headerHeight, INT_MAX)));
        return result;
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

using TurboJpeg = std::unique_ptr<void, int (*)(tjhandle)>;

TurboJpeg MakeTurboJpeg() { return {tjInitDecompress(), tjDestroy}; }

bool ReadJpegHeader(tjhandle handle, std::span<const std::uint8_t> bytes, int& width, int& height, int& colourSpace,
                    std::string* error) {
    int subsampling = 0;
    width = height = 0;
    if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourSpace)) {
        if (error) *error = tjGetErrorStr2(handle);
        return false;
    }
    // Data that ends among the tables reads as a header without a frame.
    if (width <= 0 || height <= 0) {
        if (error) *error = "the data ends before the frame header";
        return false;
    }
    return true;
}

// Printers' colour spaces arrive as inverted CMYK (YCCK converted to it): the colour is each ink
// channel scaled by K, as stb gives it.
void CmykToRgba(std::uint8_t* pixels, std::size_t count) {
    const auto scale = [](unsigned x, unsigned k) {
        const unsigned t = x * k + 128;
        return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    };
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned k = pixels[3];
        pixels[0] = scale(pixels[0], k);
        pixels[1] = scale(pixels[1], k);
        pixels[2] = scale(pixels[2], k);
        pixels[3] = 255;
    }
}

// A warning (data cut short or out of place) fails the picture at once, before a header that
// claims a large picture over little data has it filled in grey; so do endless progressive scans.
DecodedImage DecodeJpeg(std::span<const std::uint8_t> bytes) {
    DecodedImage result;
    const TurboJpeg jpeg = MakeTurboJpeg();
    if (!jpeg) {
        result.error = "no memory for the image's decoder";
        return result;
    }
    int w = 0, h = 0, colourSpace = 0;
    std::string error;
    if (!ReadJpegHeader(jpeg.get(), bytes, w, h, colourSpace, &error)) {
        result.error = "not a readable image (" + error + ")";
        return result;
    }
    if (!InRange(w, h)) {
        result.error = OutOfRange(w, h);
        return result;
    }
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    result.pixels = {static_cast<std::uint8_t*>(std::malloc(count * 4)), std::free};
    if (!result.pixels) {
        result.error = "no memory for the image's pixels";
        return result;
    }
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    if (tjDecompress2(jpeg.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), result.pixels.get(), w, 0, h,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS | TJFLAG_STOPONWARNING)) {
        result.pixels.reset();
        result.error = std::string("the image does not decode (") + tjGetErrorStr2(jpeg.get()) + ")";
        return result;
    }
    if (cmyk) CmykToRgba(result.pixels.get(), count);
    result.width = w;
    result.height = h;
    return result;
}

} // namespace

bool ReadImageSize(std::span<const std::uint8_t> encoded, int& width, int& height) {
    if (encoded.size() > static_cast<std::size_t>(INT_MAX)) return false;
    if (IsPng(encoded)) {
        std::uint32_t w = 0, h = 0;
        if (!ReadPngHeader(encoded, w, h) || w > MaxSide || h > MaxSide) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return InRange(width, height);
    }
    if (IsJpeg(encoded)) {
        const TurboJpeg jpeg = MakeTurboJpeg();
        int colourSpace = 0;
        return jpeg && ReadJpegHeader(jpeg.get(), encoded, width, height, colourSpace, nullptr) &&
               InRange(width, height);
    }
    return false;
}

// glTF's image formats only: stb, which read the others before, reads past the end of some short
// pictures.
DecodedImage DecodeImage(std::span<const std::uint8_t> encoded) {
    DecodedImage result;
    if (encoded.empty()) result.error = "the image has no bytes";
    else if (encoded.size() > static_cast<std::size_t>(INT_MAX)) result.error = "the image is larger than 2 GiB";
    else if (IsPng(encoded)) return DecodePng(encoded);
    else if (IsJpeg(encoded)) return DecodeJpeg(encoded);
    else result.error = "not a readable image (neither PNG nor JPEG, the formats a glTF file's images come in)";
    return result;
}

} // namespace Vrm::Build
