#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec4.hpp>

namespace SampleAvatar {

// An 8-bit RGB or RGBA picture, row 0 at the top.
class Image {
public:
    Image(int width, int height, int channels);

    // Fills every pixel from a colour function of (s, t) in [0, 1], sampled at pixel centres.
    // Colours are 0..1. Dithering keeps wide soft gradients from banding, at the price of a
    // much larger PNG.
    static Image Paint(int width, int height, int channels, const std::function<glm::vec4(float s, float t)>& colour,
                       bool dithered = false);

    void Set(int x, int y, glm::vec4 colour);
    std::vector<unsigned char> EncodePng() const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Channels() const { return channels_; }

private:
    int width_;
    int height_;
    int channels_;
    std::vector<uint8_t> pixels_;
};

} // namespace SampleAvatar
