/*
 * Keeps an RGB image in memory and draws scaled pictures, rectangles and text into it, leaving
 * decoding, scaling, glyph shapes and PNG encoding to stb. Pixels sit in one tightly packed
 * vector, row after row, three bytes per pixel. Text is turned into rectangles and drawn through
 * Fill. Fill and Paste clip before they compute an offset, so callers may draw partly or wholly
 * outside the picture. A failed read, write or scale surfaces as std::runtime_error.
 */
#include "Picture.h"

#include <stb_easy_font.h>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ContactSheet {

namespace {

// Of an RGB pixel in rows of `width`.
std::size_t PixelOffset(int x, int y, int width) {
    // Widening before the multiplication keeps large pictures from overflowing int. Coordinates
    // must already be clipped, as a negative one would wrap. For x 2, y 1 and width 10 the offset
    // is 36.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
}

} // namespace

Picture::Picture(int width, int height, const std::uint8_t (&fill)[3])
    : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    Fill(0, 0, width, height, fill);
}

Picture Picture::Read(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // The final 3 makes stb convert to RGB whatever the file holds, so `channels` is filled in but
    // not needed.
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(path.c_str(), &width, &height, &channels, 3),
                                                   stbi_image_free);
    if (!data) throw std::runtime_error("cannot read " + path + ": " + stbi_failure_reason());
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    return Picture(width, height, std::vector<std::uint8_t>(data.get(), data.get() + size));
}

void Picture::Write(const std::string& path) const {
    if (!stbi_write_png(path.c_str(), width_, height_, 3, rgb_.data(), width_ * 3))
        throw std::runtime_error("cannot write " + path);
}

void Picture::Paste(const Picture& source, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (!stbir_resize_uint8(source.rgb_.data(), source.width_, source.height_, 0, scaled.data(), width, height, 0, 3))
        throw std::runtime_error("cannot scale a picture");
    // The columns of the scaled copy that land inside this picture. At x = -10 with width 180,
    // pasting into a picture 100 wide gives 10 to 110, which fills columns 0 to 99.
    const int from = std::max(0, -x), to = std::min(width, width_ - x);
    if (from >= to) return;
    for (int row = std::max(0, -y); row < height && y + row < height_; ++row) {
        std::copy_n(&scaled[PixelOffset(from, row, width)], static_cast<std::size_t>(to - from) * 3,
                    &rgb_[PixelOffset(x + from, y + row, width_)]);
    }
}

void Picture::Fill(int x, int y, int width, int height, const std::uint8_t (&colour)[3]) {
    for (int py = std::max(0, y); py < std::min(height_, y + height); ++py)
        for (int px = std::max(0, x); px < std::min(width_, x + width); ++px)
            std::copy_n(colour, 3, &rgb_[PixelOffset(px, py, width_)]);
}

int Picture::TextHeight(int scale) { return 8 * scale; }

void Picture::Text(int x, int y, const std::string& text, int scale, const std::uint8_t (&colour)[3]) {
    // The font gives axis-aligned quads of 4 vertices (x, y, z, colour), 16 bytes each.
    struct Vertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    // Room for 70 quads per character; the extra 4 vertices keep the buffer non-empty for an empty
    // text.
    std::vector<Vertex> quads(text.size() * 70 * 4 + 4);
    std::string copy = text;
    unsigned char white[4] = {255, 255, 255, 255};
    const int count =
        stb_easy_font_print(0, 0, copy.data(), white, quads.data(), static_cast<int>(quads.size() * sizeof(Vertex)));
    for (int q = 0; q < count; ++q) {
        // Vertices 0 and 2 are opposite corners, enough to describe the rectangle. The vertex
        // colour is ignored in favour of `colour`.
        const Vertex& a = quads[static_cast<std::size_t>(q) * 4];
        const Vertex& c = quads[static_cast<std::size_t>(q) * 4 + 2];
        Fill(x + static_cast<int>(a.x) * scale, y + static_cast<int>(a.y) * scale, static_cast<int>(c.x - a.x) * scale,
             static_cast<int>(c.y - a.y) * scale, colour);
    }
}

} // namespace ContactSheet
