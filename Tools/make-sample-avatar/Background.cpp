/*
 * Computes a stage backdrop pixel by pixel, with no stored artwork: a function passed to
 * Image::Paint returns the colour for one position. Above the horizon it layers sky, sun glow,
 * clouds and hills; below it come floor tiles, haze and a spot of light. Bubbles, stars and a
 * vignette then go over both halves. Distances are measured in units of the shorter side so that
 * circles stay round, while centres are stretched with the picture, so later layers cover earlier
 * ones in the same way at any aspect ratio.
 */
#include "Background.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "Shapes.h"

namespace SampleAvatar {

using glm::vec2;
using glm::vec3;
using Shapes::Smoothstep;

namespace {

constexpr float pi = 3.14159265358979f;

// Centres of clouds, bubbles and stars are multiplied by `stretch` before use, which makes them
// fractions of the width and height. Puff centres are not stretched; they are offsets scaled by
// their cloud's size.
struct Blob {
    vec2 centre;  // in units of the picture's shorter side, from the top left
    float radius; // for a cloud: its scale
};

// Five-pointed star distance, roughly: < 0 inside.
float Star(vec2 p, float radius) {
    const float angle = std::atan2(p.y, p.x);
    const float r = glm::length(p);
    // 1 at the five tips and 0 in the notches between them. The outline thus runs from the full
    // radius to 0.55 of it: for 0.035, between 0.035 and about 0.019.
    const float k = 0.5f + 0.5f * std::cos(5.0f * angle);
    return r - radius * (0.55f + 0.45f * k);
}

} // namespace

Image PaintBackground(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float unit = std::min(w, h);
    const float horizon = 0.64f; // fraction of the height
    const vec2 sun{0.78f * w / unit, 0.2f * h / unit};
    // Each cloud is three puffs around a centre; only the centres move with the aspect ratio.
    const std::array<Blob, 3> clouds{{{{0.22f, 0.29f}, 1.0f}, {{0.70f, 0.13f}, 0.75f}, {{0.56f, 0.45f}, 0.8f}}};
    const std::array<Blob, 3> puffs{{{{-0.1f, 0.015f}, 0.07f}, {{0.0f, -0.02f}, 0.09f}, {{0.11f, 0.01f}, 0.065f}}};
    const std::array<Blob, 5> bubbles{{{{0.1f, 0.75f}, 0.035f},
                                       {{0.88f, 0.6f}, 0.05f},
                                       {{0.3f, 0.08f}, 0.025f},
                                       {{0.92f, 0.92f}, 0.03f},
                                       {{0.06f, 1.1f}, 0.04f}}};
    const std::array<Blob, 4> stars{
        {{{0.85f, 0.35f}, 0.035f}, {{0.15f, 0.55f}, 0.025f}, {{0.45f, 0.2f}, 0.02f}, {{0.9f, 1.2f}, 0.03f}}};
    // Clouds and shapes are laid out for the shorter side and stretched along the longer one.
    const vec2 stretch{w / unit, h / unit};

    return Image::Paint(
        width, height, 3,
        [&](float s, float t) {
            // For a 1920x1080 picture p.x runs to about 1.78 and p.y to 1, so equal distances in p
            // are equal distances in pixels.
            const vec2 p{s * w / unit, t * h / unit};
            vec3 c;
            if (t < horizon) {
                const float k = t / horizon;
                c = glm::mix(vec3(0.45f, 0.66f, 0.95f), vec3(0.74f, 0.84f, 0.98f), Smoothstep(0.0f, 0.7f, k));
                c = glm::mix(c, vec3(1.0f, 0.86f, 0.9f), Smoothstep(0.55f, 1.0f, k));
                // The glow is added rather than mixed and falls to about 37% at a distance of
                // 0.25.
                c += vec3(0.35f, 0.25f, 0.12f) * std::exp(-glm::distance(p, sun) * 4.0f);
                float cover = 0.0f;
                for (const auto& cloud : clouds) {
                    for (const auto& puff : puffs) {
                        const vec2 centre = cloud.centre * stretch + puff.centre * cloud.radius;
                        const float d = glm::distance(p, centre) / (puff.radius * cloud.radius);
                        // The edges are given high to low, so cover drops as d grows: full up to
                        // 0.75 of the puff's radius and gone at 1. Taking the maximum keeps
                        // overlapping puffs from adding up to a brighter patch.
                        cover = std::max(cover, Smoothstep(1.0f, 0.75f, d));
                    }
                }
                c = glm::mix(c, vec3(1.0f, 0.98f, 0.99f), 0.85f * cover);
                // Distant hills.
                const float hill = horizon - 0.035f - 0.03f * std::sin(s * 2.0f * pi * 1.3f + 0.7f) -
                                   0.015f * std::sin(s * 2.0f * pi * 3.1f);
                // The narrow band of 0.004 softens the ridge line instead of leaving a jagged
                // edge.
                c = glm::mix(c, vec3(0.66f, 0.8f, 0.86f), Smoothstep(hill, hill + 0.004f, t));
            } else {
                // Floor tiles in perspective, fading into a haze at the horizon.
                const float depth = 1.0f / std::max(t - horizon, 1e-3f);
                // Depth is about 2.8 at the bottom edge and is capped at 1000 by the horizon.
                // Multiplying the sideways position by it makes the tile lines meet at the middle
                // of the horizon.
                const float fx = (s - 0.5f) * depth * (w / h), fz = depth;
                // The result is 0.5 on a tile border and 0 in the tile's middle. The offset of
                // 1000 keeps the fmod argument positive as long as fx stays above -250.
                const float gx = std::fabs(std::fmod(fx * 4.0f + 1000.0f, 1.0f) - 0.5f);
                const float gz = std::fabs(std::fmod(fz * 0.5f, 1.0f) - 0.5f);
                // Growing with depth offsets the perspective, so lines running into the distance
                // keep about the same width on screen.
                const float lineWidth = 0.02f * depth * 0.15f;
                const float grid =
                    std::max(Smoothstep(0.5f - lineWidth, 0.5f, gx), Smoothstep(0.5f - lineWidth * 4.0f, 0.5f, gz));
                c = glm::mix(vec3(0.93f, 0.87f, 0.93f), vec3(0.84f, 0.76f, 0.86f),
                             Smoothstep(0.0f, 1.0f, (t - horizon) / (1.0f - horizon)));
                // Lines are fully drawn up to depth 6 and gone at 40, before they get too dense to
                // resolve. The haze below takes over across nearly the same range, from 8 to 40.
                c = glm::mix(c, vec3(1.0f, 0.96f, 1.0f), 0.6f * grid * Smoothstep(40.0f, 6.0f, depth));
                c = glm::mix(c, vec3(0.95f, 0.88f, 0.93f), Smoothstep(8.0f, 40.0f, depth));
                // A soft spot of light where the avatar stands.
                const float sx = (s - 0.5f) * w / unit, sz = (t - 0.86f) * h / unit * 2.5f;
                c += vec3(0.06f, 0.05f, 0.05f) * std::exp(-(sx * sx + sz * sz) * 12.0f);
            }
            // Two discs with different edges add up to 0.65 opacity inside, with a firmer rim than
            // one wide fade would give.
            for (const auto& b : bubbles) {
                const float d = glm::distance(p, b.centre * stretch) / b.radius;
                c = glm::mix(c, vec3(1.0f, 0.95f, 0.98f),
                             0.35f * Smoothstep(1.0f, 0.85f, d) + 0.3f * Smoothstep(1.0f, 0.95f, d));
            }
            for (const auto& st : stars) {
                const float d = Star(p - st.centre * stretch, st.radius);
                c = glm::mix(c, vec3(1.0f, 0.93f, 0.6f), Smoothstep(0.004f, -0.002f, d));
            }
            // Vignette.
            const float vx = s - 0.5f, vy = t - 0.5f;
            // Measured in fractions of the picture, so the darkening is an ellipse that fits its
            // shape; corners lose about 18%.
            c *= 1.0f - 0.18f * Smoothstep(0.2f, 0.75f, std::sqrt(vx * vx + vy * vy));
            return glm::vec4(c, 1.0f);
        },
        true);
}

} // namespace SampleAvatar
