#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace PreviewPose {

// An RGB picture with the few drawing operations stick figures need.
class Canvas {
public:
    Canvas(int width, int height, glm::vec3 background);
    // RGBA8 rows, top first; alpha is dropped.
    static Canvas FromRgba(int width, int height, const std::vector<std::uint8_t>& rgba);

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Disc(glm::vec2 centre, float radius, glm::vec3 colour);
    void Line(glm::vec2 a, glm::vec2 b, float width, glm::vec3 colour);
    void Rect(int x0, int y0, int x1, int y1, glm::vec3 colour);
    // Small bitmap text, top-left at (x, y).
    void Text(int x, int y, const std::string& text, glm::vec3 colour);
    void Paste(const Canvas& other, int x, int y);

    void WritePng(const std::string& path) const;

private:
    void Blend(int x, int y, glm::vec3 colour, float coverage);

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace PreviewPose
