/*
 * Paints pictures by calling a colour function at every pixel centre, stores them as packed 8-bit
 * rows and encodes them to PNG in memory. Paint creates the image, optionally adds repeatable
 * noise to the colour, and leaves clamping and rounding to Set. EncodePng hands the finished
 * buffer to stb, which returns its output through AppendBytes.
 */
#include "Image.h"

#include <algorithm>
#include <stdexcept>

#include <stb_image_write.h>

namespace SampleAvatar {

namespace {

// Integer hash: a fixed pattern per pixel, so dithering is the same on every run.
float Dither(int x, int y) {
    // The casts to unsigned make the multiplications wrap around, where signed overflow would be
    // undefined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits are scaled to at most half of one 8-bit step up or down.
    return (static_cast<float>(h & 0xffffu) / 65535.0f - 0.5f) / 255.0f;
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

Image::Image(int width, int height, int channels)
    : width_(width), height_(height), channels_(channels),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels), 0) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) throw std::invalid_argument("bad image size");
}

Image Image::Paint(int width, int height, int channels, const std::function<glm::vec4(float, float)>& colour,
                   bool dithered) {
    Image image(width, height, channels);
    for (int y = 0; y < height; ++y) {
        const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float d = dithered ? Dither(x, y) : 0.0f;
            glm::vec4 c = colour(s, t);
            // One offset goes to all three colours, so the noise changes brightness rather than
            // hue; alpha is left alone.
            c.r += d;
            c.g += d;
            c.b += d;
            image.Set(x, y, c);
        }
    }
    return image;
}

// The caller must keep x and y inside the image, as no bounds are checked here.
void Image::Set(int x, int y, glm::vec4 colour) {
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                          static_cast<size_t>(channels_)];
    for (int c = 0; c < channels_; ++c) {
        // Adding 0.5 rounds to nearest instead of truncating: 0.5 gives 127.5, then 128. The clamp
        // keeps dithered values from leaving the byte range.
        p[c] = static_cast<uint8_t>(std::clamp(colour[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

std::vector<unsigned char> Image::EncodePng() const {
    std::vector<unsigned char> out;
    if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, channels_, pixels_.data(), width_ * channels_)) {
        throw std::runtime_error("PNG encoding failed");
    }
    return out;
}

} // namespace SampleAvatar
