// Writes the image fuzz target's seeds into a folder: every picture of the avatar files named
// after it, and JPEGs of the kinds those lack (grey, progressive, printers' colour space).

#include "Vrm/Parse/ParseGlb.h"

#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Write(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// Compresses a small generated picture at quality 80 and writes it only if the compressor
// succeeds.
void WriteJpeg(const std::filesystem::path& path, int pixelFormat, int subsampling, int flags) {
    // The pixel format sets the bytes per pixel, so the 384 pixels take 384 bytes in grey, 1152 in
    // RGB and 1536 in CMYK.
    const int width = 24, height = 16, channels = tjPixelSize[pixelFormat];
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * channels));
    // The cast wraps at 256, so byte 20 (260) becomes 4 and the picture isn't flat.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 13);
    tjhandle compressor = tjInitCompress();
    // A null buffer makes TurboJPEG allocate the output itself, which is why tjFree has to release
    // it.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, pixels.data(), width, 0, height, pixelFormat, &jpeg, &size, subsampling, 80, flags) ==
        0)
        Write(path, jpeg, size);
    tjFree(jpeg);
    tjDestroy(compressor);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_decode_image_seed_maker FOLDER [AVATAR.vrm...]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (int i = 2; i < argc; ++i) {
        // Absent avatar files are passed over, so the generated JPEGs below are still written.
        if (!std::filesystem::exists(argv[i])) continue;
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        // A file that fails to parse is reported and the loop moves on to the next.
        try {
            const Vrm::VrmDocument document = Vrm::ParseGlb(file);
            for (std::size_t image = 0; image < document.images.size(); ++image) {
                const auto& bytes = document.images[image].bytes;
                // The index is the image's place in the document, counting empty ones: the third
                // image of "hero.vrm" becomes "hero-2".
                const std::string name = std::filesystem::path(argv[i]).stem().string() + "-" + std::to_string(image);
                if (!bytes.empty()) Write(folder / name, bytes.data(), bytes.size());
            }
        } catch (const Vrm::ImportError& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
        }
    }
    WriteJpeg(folder / "grey.jpg", TJPF_GRAY, TJSAMP_GRAY, 0);
    WriteJpeg(folder / "progressive.jpg", TJPF_RGB, TJSAMP_422, TJFLAG_PROGRESSIVE);
    WriteJpeg(folder / "cmyk.jpg", TJPF_CMYK, TJSAMP_444, 0);
    return 0;
}
