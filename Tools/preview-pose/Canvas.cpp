/*
 * Draws anti-aliased shapes and text into a packed RGB byte buffer and writes it out as PNG.
 * Discs, lines, rectangles and text all end in Blend, which clips to the picture and mixes by
 * coverage, so callers may pass shapes that reach past the edges. FromRgba and Paste copy bytes
 * directly instead, replacing what was there. Drawing takes effect at once, so later calls cover
 * earlier ones.
 */
#include "Canvas.h"

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace PreviewPose {

Canvas::Canvas(int width, int height, glm::vec3 background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height * 3)) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Blend(x, y, background, 1);
}

Canvas Canvas::FromRgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
    Canvas canvas(width, height, {0, 0, 0});
    // A buffer too short for the stated size gives a black picture rather than a read past its
    // end.
    if (rgba.size() < static_cast<std::size_t>(width * height * 4)) return canvas;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c)
            canvas.pixels_[static_cast<std::size_t>(i * 3 + c)] = rgba[static_cast<std::size_t>(i * 4 + c)];
    return canvas;
}

// Coverage is the share of the new colour: zero or less leaves the pixel alone, above 1 counts as
// 1. White at 0.5 over black gives 0.5 * 255 + 0.5 = 128. The bounds test also keeps the index
// below inside the buffer.
void Canvas::Blend(int x, int y, glm::vec3 colour, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    std::uint8_t* p = &pixels_[static_cast<std::size_t>((y * width_ + x) * 3)];
    for (int c = 0; c < 3; ++c) {
        float old = p[c] / 255.0f;
        float v = old + (std::clamp(colour[c], 0.0f, 1.0f) - old) * std::min(coverage, 1.0f);
        p[c] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    }
}

void Canvas::Disc(glm::vec2 centre, float radius, glm::vec3 colour) {
    int x0 = static_cast<int>(std::floor(centre.x - radius - 1)),
        x1 = static_cast<int>(std::ceil(centre.x + radius + 1));
    int y0 = static_cast<int>(std::floor(centre.y - radius - 1)),
        y1 = static_cast<int>(std::ceil(centre.y + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(static_cast<float>(x) + 0.5f - centre.x, static_cast<float>(y) + 0.5f - centre.y);
            // Distance runs from the pixel's centre, so the edge fades over one pixel: with radius
            // 3, full colour up to 2.5, half at 3, nothing from 3.5. The extra pixel in the loop
            // bounds leaves room for this.
            Blend(x, y, colour, radius + 0.5f - d);
        }
}

void Canvas::Line(glm::vec2 a, glm::vec2 b, float width, glm::vec3 colour) {
    float r = width / 2;
    int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1)),
        x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1));
    int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1)),
        y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1));
    glm::vec2 ab = b - a;
    // Keeps the division below defined when both ends coincide; the line then becomes a dot of the
    // given width.
    float len2 = std::max(1e-6f, ab.x * ab.x + ab.y * ab.y);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Clamping picks the nearest point on the segment, not on the endless line, which
            // gives the ends round caps.
            float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
            glm::vec2 q = a + ab * t;
            Blend(x, y, colour, r + 0.5f - std::hypot(p.x - q.x, p.y - q.y));
        }
}

// The right and bottom edges are exclusive, so rectangles that share an edge don't overlap.
void Canvas::Rect(int x0, int y0, int x1, int y1, glm::vec3 colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Blend(x, y, colour, 1);
}

void Canvas::Text(int x, int y, const std::string& text, glm::vec3 colour) {
    // Each quad takes 16 floats, so this holds 1000 quads; stb_easy_font stops adding quads when
    // the buffer is full.
    std::vector<float> buffer(16 * 1000);
    std::string copy = text;
    int quads = stb_easy_font_print(static_cast<float>(x), static_cast<float>(y), copy.data(), nullptr, buffer.data(),
                                    static_cast<int>(buffer.size() * sizeof(float)));
    const float* v = buffer.data();
    for (int q = 0; q < quads; ++q) {
        const float* quad = v + q * 16; // four vertices of x, y, z, colour
        // Floats 0 and 1 are the first corner, 8 and 9 the third vertex, which is the opposite
        // corner. The vertex colour is ignored in favour of the argument.
        Rect(static_cast<int>(quad[0]), static_cast<int>(quad[1]), static_cast<int>(quad[8]), static_cast<int>(quad[9]),
             colour);
    }
}

void Canvas::Paste(const Canvas& other, int x, int y) {
    for (int j = 0; j < other.height_; ++j)
        for (int i = 0; i < other.width_; ++i) {
            int tx = x + i, ty = y + j;
            // Tested per pixel, so a picture partly outside this one is cropped, also at negative
            // offsets.
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
            for (int c = 0; c < 3; ++c)
                pixels_[static_cast<std::size_t>((ty * width_ + tx) * 3 + c)] =
                    other.pixels_[static_cast<std::size_t>((j * other.width_ + i) * 3 + c)];
        }
}

void Canvas::WritePng(const std::string& path) const {
    if (!stbi_write_png(path.c_str(), width_, height_, 3, pixels_.data(), width_ * 3))
        throw std::runtime_error("cannot write " + path);
}

} // namespace PreviewPose
