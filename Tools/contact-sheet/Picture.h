#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ContactSheet {

// RGB8 pixels, first row at the top.
class Picture {
public:
    Picture(int width, int height, const std::uint8_t (&fill)[3]);
    // Throws std::runtime_error naming the file.
    static Picture Read(const std::string& path);
    void Write(const std::string& path) const;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // `source` scaled to width x height with its top left at (x, y); outside parts are clipped.
    void Paste(const Picture& source, int x, int y, int width, int height);
    void Fill(int x, int y, int width, int height, const std::uint8_t (&colour)[3]);
    // A line of text in the built-in bitmap font, `scale` pixels per font unit.
    void Text(int x, int y, const std::string& text, int scale, const std::uint8_t (&colour)[3]);
    // Height of one line of text at that scale.
    static int TextHeight(int scale);

private:
    Picture(int width, int height, std::vector<std::uint8_t> rgb)
        : width_(width), height_(height), rgb_(std::move(rgb)) {}

    int width_;
    int height_;
    std::vector<std::uint8_t> rgb_;
};

} // namespace ContactSheet
