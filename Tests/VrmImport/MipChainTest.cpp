/*
 * Checks the mip chain builder against a slow reference written out here in double precision.
 * Random pictures test each level against the one above it, a two-pixel picture pins exact values,
 * and a large one compares threaded with serial output. Pixels are four bytes each, tightly
 * packed, and the fourth channel is averaged as plain data even in sRGB pictures.
 */
#include "Vrm/Build/MipChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace VrmImportTests {
namespace {

// The sRGB curve from a byte to linear light in 0..1, with its straight segment near black; 188
// gives about 0.503.
double ToLinear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The inverse, rounded to the nearest byte: 0.5 gives 187.52, so 188.
int ToSrgb(double l) {
    const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return int(std::lround(s * 255.0));
}

// Each level against a plain average of the level above in double precision (colour in linear
// light when sRGB), over sides that halve evenly, oddly and down to one pixel.
TEST(MipChain, EachLevelAveragesTheOneAboveWithinOneStep) {
    // A fixed seed keeps the pictures the same on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& [width, height] : {std::pair{37, 20}, std::pair{16, 16}, std::pair{1, 9}, std::pair{6, 1}}) {
        for (const bool srgb : {true, false}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (srgb ? " sRGB" : " data"));
            std::vector<std::uint8_t> picture(std::size_t(width * height * 4));
            for (auto& b : picture) b = std::uint8_t(random() % 256);
            const auto levels = Vrm::Build::MakeMipChain(picture, width, height, srgb);
            const std::uint8_t* above = picture.data();
            int w = width, h = height;
            for (const auto& level : levels) {
                // Halves rounding down but never below one: 37x20, 18x10, 9x5, 4x2, 2x1, 1x1.
                const int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
                ASSERT_EQ(level.size(), std::size_t(dw * dh * 4));
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x)
                        for (int c = 0; c < 4; ++c) {
                            double sum = 0;
                            // Clamping repeats the only row or column of a side that is already 1,
                            // so there are always four samples and the divisor stays 4. With an
                            // odd width of 37 the last pixel, 17, reads columns 34 and 35, and
                            // column 36 is left out.
                            for (const int sy : {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)})
                                for (const int sx : {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)}) {
                                    const int v = above[(sy * w + sx) * 4 + c];
                                    sum += srgb && c < 3 ? ToLinear(v) : v;
                                }
                            const int expected = srgb && c < 3 ? ToSrgb(sum / 4) : int(std::lround(sum / 4));
                            ASSERT_NEAR(level[std::size_t((y * dw + x) * 4 + c)], expected, 1)
                                << "level of " << dw << "x" << dh << " at " << x << "," << y << " channel " << c;
                        }
                // The next level is measured against the produced one, not the reference, so
                // rounding differences do not add up down the chain.
                above = level.data();
                w = dw;
                h = dh;
            }
            // A chain that stopped early would leave a larger size here.
            EXPECT_EQ(w * h, 1);
        }
    }
}

// Black and white side by side average to the grey of half the light as colour, to the middle
// value as data.
TEST(MipChain, ColourAveragesLightAndDataAveragesValues) {
    // As light, (0 + 1) / 2 = 0.5 encodes to 188; as data, 127.5 rounds to 128. Alpha is 255 in
    // both pixels and stays so.
    const std::vector<std::uint8_t> picture = {0, 0, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(Vrm::Build::MakeMipChain(picture, 2, 1, true)[0], (std::vector<std::uint8_t>{188, 188, 188, 255}));
    EXPECT_EQ(Vrm::Build::MakeMipChain(picture, 2, 1, false)[0], (std::vector<std::uint8_t>{128, 128, 128, 255}));
}

// A large level made in bands on several threads is the same picture.
TEST(MipChain, BandsOnThreadsMakeTheSameLevels) {
    constexpr int width = 1030, height = 1030;
    std::vector<std::uint8_t> picture(std::size_t(width * height * 4));
    std::mt19937 random(3);
    for (auto& b : picture) b = std::uint8_t(random() % 256);
    int calls = 0;
    const Vrm::Build::ParallelFor onThreads = [&](int count, const std::function<void(int)>& body) {
        ++calls;
        std::vector<std::thread> threads;
        // Bands start from last to first, so the result cannot lean on ascending order. All are
        // joined before returning, as the caller may use the level right away.
        for (int b = count - 1; b >= 0; --b) threads.emplace_back(body, b);
        for (auto& t : threads) t.join();
    };
    EXPECT_EQ(Vrm::Build::MakeMipChain(picture, width, height, true, onThreads),
              Vrm::Build::MakeMipChain(picture, width, height, true));
    // Shows that the picture was large enough for the threaded path to be taken at all; otherwise
    // the comparison above would prove nothing.
    EXPECT_GT(calls, 0);
}

} // namespace
} // namespace VrmImportTests
