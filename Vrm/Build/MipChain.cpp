#include "Vrm/Build/MipChain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vrm::Build {

namespace {

// Linear light in 16 bits: four of them sum without overflow, and the average indexes the table
// back to sRGB at a quarter of that resolution, finer than one step of an 8-bit channel anywhere.
constexpr int LinearShift = 2;
constexpr int SrgbSteps = 65536 >> LinearShift;

struct SrgbTables {
    std::array<std::uint16_t, 256> toLinear{};
    std::array<std::uint8_t, SrgbSteps> toSrgb{};
    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            toLinear[std::size_t(i)] = std::uint16_t(std::lround(l * 65535.0));
        }
        for (int i = 0; i < SrgbSteps; ++i) {
            const double l = (double(i << LinearShift) + double(1 << LinearShift) / 2) / 65535.0;
            const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
            toSrgb[std::size_t(i)] = std::uint8_t(std::clamp(std::lround(s * 255.0), 0L, 255L));
        }
    }
};

const SrgbTables& Tables() {
    static const SrgbTables tables; // immutable after its thread-safe first use
    return tables;
}

constexpr int BandPixels = 128 * 1024;
constexpr int MaxBands = 8;

std::size_t RowBytes(int width) { return static_cast<std::size_t>(width) * 4; }

// One level from the one above: each pixel the average of a 2x2 block. Halving rounds down, so a
// block leaves the picture only along a side of one pixel, which is then repeated.
// Rows from `first` to before `last` of the smaller level.
template <bool Srgb> void Halve(const std::uint8_t* src, int w, int h, std::uint8_t* dst, int dw, int first, int last) {
    const SrgbTables& t = Tables();
    const std::size_t right = w > 1 ? 4 : 0;
    for (int y = first; y < last; ++y) {
        const std::uint8_t* r0 = src + RowBytes(w) * std::size_t(2 * y);
        const std::uint8_t* r1 = h > 1 ? r0 + RowBytes(w) : r0;
        std::uint8_t* out = dst + RowBytes(dw) * std::size_t(y);
        for (int x = 0; x < dw; ++x, out += 4, r0 += 2 * right, r1 += 2 * right) {
            for (std::size_t c = 0; c < 3; ++c) {
                if constexpr (Srgb) {
                    const unsigned sum = unsigned(t.toLinear[r0[c]]) + t.toLinear[r0[right + c]] + t.toLinear[r1[c]] +
                                         t.toLinear[r1[right + c]];
                    out[c] = t.toSrgb[sum >> (2 + LinearShift)];
                } else {
                    out[c] = std::uint8_t((r0[c] + r0[right + c] + r1[c] + r1[right + c] + 2) / 4);
                }
            }
            out[3] = std::uint8_t((r0[3] + r0[right + 3] + r1[3] + r1[right + 3] + 2) / 4);
        }
    }
}

} // namespace

std::vector<std::vector<std::uint8_t>> MakeMipChain(std::span<const std::uint8_t> rgba, int width, int height,
                                                    bool srgb, const ParallelFor& parallel) {
    std::vector<std::vector<std::uint8_t>> levels;
    const std::uint8_t* src = rgba.data();
    int w = width, h = height;
    while (w > 1 || h > 1) {
        const int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
        std::vector<std::uint8_t> level(RowBytes(dw) * std::size_t(dh));
        // Bands of rows large enough to be worth a thread each.
        const int bands = parallel ? std::clamp(dw * dh / BandPixels, 1, MaxBands) : 1;
        auto band = [&, src, w, h, dw, dh, out = level.data()](int b) {
            const int first = dh * b / bands, last = dh * (b + 1) / bands;
            if (srgb) Halve<true>(src, w, h, out, dw, first, last);
            else Halve<false>(src, w, h, out, dw, first, last);
        };
        if (bands > 1) parallel(bands, band);
        else band(0);
        levels.push_back(std::move(level));
        src = levels.back().data();
        w = dw;
        h = dh;
    }
    return levels;
}

} // namespace Vrm::Build
