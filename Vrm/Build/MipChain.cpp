#include "Vrm/Build/MipChain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vrm::Build {

namespace {

constexpr int LinearSteps = 4096;

struct SrgbTables {
    std::array<float, 256> toLinear{};
    std::array<std::uint8_t, LinearSteps + 1> toSrgb{};
    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            const float c = float(i) / 255.0f;
            toLinear[std::size_t(i)] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        for (int i = 0; i <= LinearSteps; ++i) {
            const float l = float(i) / LinearSteps;
            const float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
            toSrgb[std::size_t(i)] = std::uint8_t(std::clamp(std::lround(s * 255.0f), 0L, 255L));
        }
    }
};

const SrgbTables& Tables() {
    static const SrgbTables tables; // immutable after its thread-safe first use
    return tables;
}

// Of an RGBA pixel in rows of `width`.
std::size_t PixelOffset(int x, int y, int width) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

void Halve(const std::uint8_t* src, int w, int h, std::uint8_t* dst, int dw, int dh, bool srgb) {
    const SrgbTables& t = Tables();
    for (int y = 0; y < dh; ++y) {
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < dw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const std::uint8_t* p[4] = {src + PixelOffset(x0, y0, w), src + PixelOffset(x1, y0, w),
                                        src + PixelOffset(x0, y1, w), src + PixelOffset(x1, y1, w)};
            std::uint8_t* out = dst + PixelOffset(x, y, dw);
            for (int c = 0; c < 3; ++c) {
                if (srgb) {
                    const float l =
                        (t.toLinear[p[0][c]] + t.toLinear[p[1][c]] + t.toLinear[p[2][c]] + t.toLinear[p[3][c]]) * 0.25f;
                    out[c] = t.toSrgb[std::size_t(l * LinearSteps + 0.5f)];
                } else {
                    out[c] = std::uint8_t((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
                }
            }
            out[3] = std::uint8_t((p[0][3] + p[1][3] + p[2][3] + p[3][3] + 2) / 4);
        }
    }
}

} // namespace

std::vector<std::vector<std::uint8_t>> MakeMipChain(std::span<const std::uint8_t> rgba, int width, int height,
                                                    bool srgb) {
    std::vector<std::vector<std::uint8_t>> levels;
    const std::uint8_t* src = rgba.data();
    int w = width, h = height;
    while (w > 1 || h > 1) {
        const int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
        std::vector<std::uint8_t> level(std::size_t(dw) * std::size_t(dh) * 4);
        Halve(src, w, h, level.data(), dw, dh, srgb);
        levels.push_back(std::move(level));
        src = levels.back().data();
        w = dw;
        h = dh;
    }
    return levels;
}

} // namespace Vrm::Build
