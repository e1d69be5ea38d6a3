/*
 * Holds the picture decoder against stb_image, which serves as the reference. PNGs and JPEGs are
 * encoded here from repeatable sample data or taken from avatar files, and ExpectSameAsStb decodes
 * each one both ways. PNGs must match byte for byte, JPEGs within a tolerance. The later tests
 * damage such pictures by patching bytes at known header offsets or cutting them short, and then
 * check the error text, the absence of pixels and whether the size can still be read.
 */
#include "Vrm/Build/DecodedImage.h"
#include "Tests/VrmImport/ImportFixture.h"
#include "Vrm/Parse/ParseGlb.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace VrmImportTests {
namespace {

using Bytes = std::vector<std::uint8_t>;

// stb's reading of a picture, as RGBA8: what every picture decoded to before the faster decoders.
struct StbPicture {
    // Both stay with an empty rgba when stb cannot read the picture.
    int width = 0, height = 0;
    Bytes rgba;
};

// The final 4 asks stb for RGBA whatever the file holds; channels receives the file's own count
// and is not used. The pixels are copied out because the buffer belongs to stb and has to be freed
// by it.
StbPicture DecodeWithStb(std::span<const std::uint8_t> encoded) {
    StbPicture picture;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &picture.width,
                                            &picture.height, &channels, 4);
    if (!pixels) return picture;
    picture.rgba.assign(pixels, pixels + std::size_t(picture.width) * std::size_t(picture.height) * 4);
    stbi_image_free(pixels);
    return picture;
}

// Looks at two letters of the PNG signature, enough to tell it from a JPEG, whose second byte is
// 0xd8.
bool IsPng(std::span<const std::uint8_t> bytes) { return bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N'; }

// Decodes with stb first, since without a reference there is nothing to compare. A failed ASSERT
// leaves only this function, so the caller goes on with its next picture.
void ExpectSameAsStb(std::span<const std::uint8_t> encoded, bool exact) {
    const StbPicture expected = DecodeWithStb(encoded);
    ASSERT_FALSE(expected.rgba.empty()) << stbi_failure_reason();
    const Vrm::Build::DecodedImage decoded = Vrm::Build::DecodeImage(encoded);
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    int width = 0, height = 0;
    // The size read on its own has to agree with the full decode, as callers may rely on it before
    // any pixels exist.
    EXPECT_TRUE(Vrm::Build::ReadImageSize(encoded, width, height));
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    const auto rgba = decoded.Rgba();
    // Equal sizes are needed before either comparison, since both walk the two buffers in step.
    ASSERT_EQ(rgba.size(), expected.rgba.size());
    if (exact) {
        EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), expected.rgba.begin()));
        return;
    }
    // JPEG decoders round their transforms each their own way: close, not equal.
    long total = 0;
    int largest = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // Widened to int before subtracting, so that 100 against 110 gives 10 and does not wrap
        // around.
        const int difference = std::abs(int(rgba[i]) - int(expected.rgba[i]));
        total += difference;
        largest = std::max(largest, difference);
    }
    // Two limits: one sample may be off by up to 24 of 255, but the mean over all samples, alpha
    // included, must stay within 1.5. The first allows for a few hard edges, the second catches a
    // slight shift of the whole picture.
    EXPECT_LE(largest, 24);
    EXPECT_LT(double(total) / double(rgba.size()), 1.5);
}

struct PngKind {
    const char* name;
    // PNG's own code: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
    std::uint8_t colourType;
    // Bits per sample, or per index for a palette picture.
    std::uint8_t depth;
    bool interlaced = false;
    bool transparency = false; // tRNS: per palette entry, or the first pixel's colour as the key
};

// libpng calls this for each piece of output; the target vector is the pointer given to
// png_set_write_fn.
void AppendPngBytes(png_structp png, png_bytep data, std::size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// libpng leaves by longjmp on an error, so nothing here owns anything.
bool WritePng(const PngKind& kind, std::uint32_t width, std::uint32_t height, const std::vector<png_color>& palette,
              const std::vector<png_byte>& alpha, const png_color_16& key, png_bytepp rows, Bytes& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns 0 at first and a second time with another value when libpng reports an error. It has
    // to come before the calls that can fail. Both pointers are set earlier and not changed after,
    // so they still hold their values following the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, width, height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette picture is not valid without its colours; the other kinds are written without the
    // chunk.
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // One call serves two forms of transparency: for a palette the list of alpha values counts,
    // for grey and RGB the count is 0 and the key colour is used.
    if (kind.transparency)
        png_set_tRNS(png, info, alpha.data(), kind.colourType == PNG_COLOR_TYPE_PALETTE ? int(alpha.size()) : 0, &key);
    // The rows are attached first because png_write_png then writes header, pixels and end in a
    // single call. They are given in plain order for interlaced pictures too; libpng does the
    // splitting into passes.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Fills a picture of the given kind with random samples, so that decoders meet the full range of
// values and not just a smooth pattern.
Bytes EncodePng(const PngKind& kind, std::uint32_t width, std::uint32_t height) {
    // Samples per pixel, looked up by colour type. The zeros stand at 1 and 5, which PNG does not
    // define.
    const int channels = std::array{1, 0, 3, 1, 2, 0, 4}[kind.colourType];
    // Rows start on whole bytes, so the bits are rounded up: 37 one-bit pixels take (37 + 7) / 8 =
    // 5 bytes, and 37 RGB pixels of 16 bits take 222.
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(channels * kind.depth) + 7) / 8;
    Bytes samples(rowBytes * height);
    // The seed depends on the kind alone (8-bit RGB gives 208), and mt19937 yields the same
    // sequence everywhere, so a failure can be repeated.
    std::mt19937 random(std::uint32_t(kind.colourType * 100 + kind.depth));
    for (auto& b : samples) b = std::uint8_t(random());
    // One entry for each possible index, 16 at 4 bits, so no random sample can point past the
    // palette.
    std::vector<png_color> palette(std::size_t(1) << kind.depth);
    for (auto& entry : palette) entry = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    // Half the entries and one more: 9 of 16 or 129 of 256. At one bit that is 2 of 2, so both
    // entries get an alpha there.
    std::vector<png_byte> alpha(palette.size() / 2 + 1); // the later entries stay opaque
    for (auto& a : alpha) a = std::uint8_t(random());
    // The first pixel's colour as the transparency key (8-bit samples).
    png_color_16 key{0, samples[0], samples[1], samples[2], samples[0]};
    // The rows point into samples, which must not be resized until the picture is written.
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = samples.data() + y * rowBytes;

    Bytes out;
    EXPECT_TRUE(WritePng(kind, width, height, palette, alpha, key, rows.data(), out)) << kind.name;
    return out;
}

// Every kind of PNG turns into the same RGBA8 as stb made of it: grey and palette expanded, 16
// bits cut to their high byte, transparency keys and palette alpha applied, interlacing undone.
TEST(DecodedImage, EveryKindOfPngDecodesAsStbDecodesIt) {
    // After the name come colour type and depth, then the flags for interlacing and for
    // transparency.
    const PngKind kinds[] = {
        {"grey 1", 0, 1},
        {"grey 2", 0, 2},
        {"grey 4", 0, 4, true},
        {"grey 8", 0, 8},
        {"grey 8 keyed", 0, 8, false, true},
        {"grey 16", 0, 16, true},
        {"grey+alpha 8", 4, 8},
        {"grey+alpha 16", 4, 16},
        {"palette 1 with alpha", 3, 1, false, true},
        {"palette 4 with alpha", 3, 4, true, true},
        {"palette 8 with alpha", 3, 8, false, true},
        {"palette 8", 3, 8, true},
        {"rgb 8", 2, 8},
        {"rgb 8 keyed", 2, 8, false, true},
        {"rgb 8 interlaced", 2, 8, true},
        {"rgb 16", 2, 16},
        {"rgba 8 interlaced", 6, 8, true},
        {"rgba 16", 6, 16},
    };
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // 37 and 23 are no multiples of 8, so narrow samples end within a byte and the interlacing
        // passes come out uneven.
        const Bytes png = EncodePng(kind, 37, 23);
        ASSERT_FALSE(png.empty());
        ExpectSameAsStb(png, true);
    }
}

// The real files' pictures: PNGs exactly as stb read them, JPEGs within the rounding.
TEST(DecodedImage, TheFixturesPicturesDecodeAsStbDecodesThem) {
    // These two may be absent; the loop below passes over a path that does not exist.
    std::vector<std::filesystem::path> files = {SampleAvatarPath, std::filesystem::path(STAGE_BINARY_DIR) /
                                                                      "assets/SampleAvatarLarge.vrm"};
    if (std::filesystem::exists(FixtureDir))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FixtureDir))
            if (entry.path().extension() == ".vrm") files.push_back(entry.path());
    int pngs = 0, jpegs = 0;
    for (const auto& file : files) {
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(file.string());
        const Vrm::VrmDocument document = Vrm::ParseGlb(ReadFile(file));
        for (std::size_t i = 0; i < document.images.size(); ++i) {
            const Bytes& bytes = document.images[i].bytes;
            // An image entry without bytes has nothing to decode.
            if (bytes.empty()) continue;
            SCOPED_TRACE("image " + std::to_string(i));
            // Also decides the strictness: a PNG must match exactly, anything else is held to the
            // JPEG tolerance.
            const bool png = IsPng(bytes);
            (png ? pngs : jpegs) += 1;
            ExpectSameAsStb(bytes, png);
        }
    }
    // A run that met no PNG is reported as skipped, so that it does not look like a successful
    // comparison.
    if (pngs == 0) GTEST_SKIP() << "no fixture found in " << FixtureDir << " or " << SampleAvatarPath;
    std::cout << pngs << " PNG and " << jpegs << " other pictures compared\n";
}

// Encodes a smooth ramp with a different slope per channel. At x = 10, y = 5 the second channel is
// 10 * 2 + 5 * 3 = 35; values past 255 wrap around, which puts some hard edges into larger
// pictures.
Bytes EncodeJpeg(int width, int height, int pixelFormat) {
    const int channels = tjPixelSize[pixelFormat];
    Bytes pixels(std::size_t(width * height * channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[std::size_t((y * width + x) * channels + c)] = std::uint8_t((x * (c + 1) + y * 3) & 0xff);
    // The deleter releases the compressor at the end of the function.
    std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
    // Starting from null lets TurboJPEG allocate the output itself, so tjFree has to release it
    // once it is copied. The 0 after the width means that rows are packed without padding.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(compressor.get(), pixels.data(), width, 0, height, pixelFormat, &jpeg, &size,
                          pixelFormat == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420, 90, 0),
              0);
    Bytes bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

// Colour, grey and printers' (CMYK as YCCK) JPEGs close to stb's reading.
TEST(DecodedImage, JpegsOfEveryColourSpaceDecodeCloseToStb) {
    // The first size leaves part of a 16-pixel block over in both directions, the second fits
    // exactly and the third runs one pixel over, so the handling of edges is covered too.
    ExpectSameAsStb(EncodeJpeg(61, 45, TJPF_RGB), false);
    ExpectSameAsStb(EncodeJpeg(64, 32, TJPF_GRAY), false);
    ExpectSameAsStb(EncodeJpeg(33, 17, TJPF_CMYK), false);
}

// The CRC-32 that PNG uses, worked out bit by bit. Subtracting the low bit from 0 gives a mask of
// all ones or all zeros, so the polynomial is mixed in only when that bit was set.
std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Highest byte first, as PNG stores its numbers: 16385 becomes 0, 0, 0x40, 1.
void PutBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

// A PNG's header chunk with another size, its checksum made right.
Bytes WithPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    // The signature takes 8 bytes and the chunk's length 4, so its type stands at 12, the width at
    // 16 and the height at 20.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    // The checksum covers the 4 type bytes and 13 data bytes, 17 from offset 12, and is stored
    // right after them at 29. It has to come last, as it depends on the new size.
    PutBigEndian(png, 29, Crc(&png[12], 17));
    return png;
}

// A JPEG's frame header with another size.
Bytes WithJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    // Starts behind the two-byte start marker and looks for the first baseline (0xc0) or
    // progressive (0xc2) frame header. The bound keeps the furthest write, at i + 8, inside the
    // data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
            // Marker, length and precision take the first 5 bytes; the height comes before the
            // width, high byte first.
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            break;
        }
    return jpeg;
}

// Broken data gets an error text and no pixels, and a size beyond the largest texture is refused
// from the header: even a header claiming the largest size over a few bytes of data ends at once.
TEST(DecodedImage, BrokenOrOversizedPicturesFailWithAReason) {
    const Bytes png = EncodePng({"rgba", 6, 8}, 64, 64);
    const Bytes jpeg = EncodeJpeg(64, 64, TJPF_RGB);
    // 33 bytes are the 8 of the signature and the 25 of the complete header chunk, so the size is
    // intact and only pixel data is lacking.
    Bytes junkData(png.begin(), png.begin() + 33);
    // A data chunk of length 4 whose content is no valid compressed stream, closed by four zero
    // bytes in the checksum's place.
    junkData.insert(junkData.end(), {0, 0, 0, 4, 'I', 'D', 'A', 'T', 1, 2, 3, 4, 0, 0, 0, 0});
    struct Case {
        const char* name;
        Bytes bytes;
        // Only a part of the message that has to occur in it, so the full text may say more.
        const char* error;
        // What ReadImageSize must return. It is true where only the pixel data is damaged and
        // false where the header is cut or claims a size out of range: 16384 per side passes,
        // 16385 does not.
        bool sizeReadable;
    };
    const Case cases[] = {
        {"no bytes", {}, "no bytes", false},
        {"not a picture", Bytes(100, 'x'), "not a readable image", false},
        {"a short PGM, which stb read past",
         {'P', '5', '3', '5', '3', '1', '\r', '1', '1', '\r', '1', '1', '1', '1', 0},
         "neither PNG nor JPEG",
         false},
        {"PNG cut inside its header", Bytes(png.begin(), png.begin() + 20), "not a readable image", false},
        {"PNG of junk data", junkData, "does not decode", true},
        {"PNG too wide", WithPngSize(png, 16385, 64), "16385x64 is out of range (at most 16384 per side)", false},
        {"PNG too tall", WithPngSize(png, 64, 0x7fffffff), "64x2147483647 is out of range", false},
        {"largest PNG over a little data", WithPngSize(png, 16384, 16384), "does not decode", true},
        {"PNG cut in its data", Bytes(png.begin(), png.end() - 40), "does not decode", true},
        {"JPEG cut inside its header", Bytes(jpeg.begin(), jpeg.begin() + 30), "not a readable image", false},
        {"JPEG too wide", WithJpegSize(jpeg, 20000, 64), "20000x64 is out of range", false},
        {"largest JPEG over a little data", WithJpegSize(jpeg, 16384, 16384), "does not decode", true},
        {"JPEG cut in its data", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)), "does not decode",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vrm::Build::DecodedImage decoded = Vrm::Build::DecodeImage(c.bytes);
        EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
        // A failed decode must not hand out the rows it managed to read before the error.
        EXPECT_TRUE(decoded.Rgba().empty());
        int width = 0, height = 0;
        EXPECT_EQ(Vrm::Build::ReadImageSize(c.bytes, width, height), c.sizeReadable);
    }
}

// A PNG's checksums are not checked, as stb did not check them; a JPEG the decoder warns about
// fails with its warning, even where stb read it (junk before a marker).
TEST(DecodedImage, PngChecksumsAreIgnoredAndJpegWarningsFail) {
    Bytes png = EncodePng({"rgb 8", 2, 8}, 40, 30);
    // Copied before the damage, as the reference for the comparison.
    const Bytes good = png;
    png[png.size() - 5] ^= 0xff; // the end chunk's checksum
    // The last of the four checksum bytes that begin at 29.
    png[32] ^= 0xff;             // the header's
    const auto expected = Vrm::Build::DecodeImage(good);
    const auto decoded = Vrm::Build::DecodeImage(png);
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_TRUE(std::ranges::equal(decoded.Rgba(), expected.Rgba()));

    Bytes junk = EncodeJpeg(64, 64, TJPF_RGB);
    // The last two bytes are the end marker, so the three extra bytes land right before it, where
    // the decoder expects a marker.
    junk.insert(junk.end() - 2, {1, 2, 3});
    const auto junkDecoded = Vrm::Build::DecodeImage(junk);
    EXPECT_NE(junkDecoded.error.find("extraneous bytes"), std::string::npos) << junkDecoded.error;
    EXPECT_TRUE(junkDecoded.Rgba().empty());
}

} // namespace
} // namespace VrmImportTests
