/*
 * Computes the character's textures from formulas, with no picture files read. Each public
 * function passes Image::Paint a lambda that maps a pixel's (s, t) to a colour, built up in layers
 * where later mixes cover earlier ones. Clothes also picks an atlas region first and hands
 * region-local coordinates to that garment's painter. Line and Smoothstep supply the soft edges
 * throughout.
 */
#include "Textures.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "ClothesAtlas.h"
#include "Shapes.h"

namespace SampleAvatar::Textures {

using glm::vec3;
using glm::vec4;
using Shapes::Smoothstep;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr vec3 navy{0.18f, 0.22f, 0.42f};
constexpr vec3 white{0.97f, 0.97f, 0.99f};

float Fract(float x) { return x - std::floor(x); }
// Full strength up to half the width on either side of zero, fading to nothing at the full width.
float Line(float x, float width) { return 1.0f - Smoothstep(width * 0.5f, width, std::fabs(x)); }
vec4 Opaque(vec3 c) { return {c, 1.0f}; }
bool Inside(const UvRect& r, float s, float t) { return s >= r.u0 && s <= r.u1 && t >= r.v0 && t <= r.v1; }
// Coordinates within the 4x4 cell around a region, so the margin repeats the region's look.
glm::vec2 Local(const UvRect& r, float s, float t) { return {(s - r.u0) / (r.u1 - r.u0), (t - r.v0) / (r.v1 - r.v0)}; }

vec3 Top(float a, float b) {
    // Measures the distance from the chest middle at a = 0.5, while back measures it from the seam
    // at a = 0 or 1, where the two ends of the texture meet.
    const float front = std::fabs(a - 0.5f);
    const float back = std::min(a, 1.0f - a);
    // Sailor collar: a V on the chest and a square flap on the back, with soft edges so the
    // diagonal does not stair-step once filtered.
    const float vee = 0.1f + 0.22f * std::max(0.0f, 1.0f - front / 0.11f);
    const float collar = glm::mix(vee, 0.26f, Smoothstep(0.13f, 0.11f, back));
    // The white stripe follows the collar edge 0.025 above it, so at the middle of the chest it is
    // centred on 0.295.
    const vec3 trim = glm::mix(navy, white, Line(b - (collar - 0.025f), 0.02f));
    vec3 body = white * (0.97f + 0.03f * b);
    body = glm::mix(body, navy, Smoothstep(0.95f, 0.96f, b));
    return glm::mix(body, trim, Smoothstep(collar + 0.003f, collar - 0.003f, b));
}

vec3 Skirt(float a, float b) {
    vec3 c{0.2f, 0.24f, 0.45f};
    // Repeats the check 16 times around and 4 times down, with lines centred in each repeat.
    const float u = Fract(a * 16.0f), v = Fract(b * 4.0f);
    // Taking the stronger of the two bands keeps their crossings from being tinted twice.
    c = glm::mix(c, vec3(0.3f, 0.36f, 0.6f), 0.6f * std::max(Line(u - 0.5f, 0.18f), Line(v - 0.5f, 0.12f)));
    c = glm::mix(c, vec3(0.72f, 0.2f, 0.26f), Line(u - 0.5f, 0.03f));
    c = glm::mix(c, vec3(0.72f, 0.2f, 0.26f), Line(v - 0.5f, 0.02f));
    // The hem lines are mixed last so they run unbroken over the check.
    c = glm::mix(c, white, std::max(Line(b - 0.925f, 0.014f), Line(b - 0.955f, 0.014f)));
    return c;
}

// Forty fine ribs around, varying the brightness between 0.9 and 1.
vec3 Dark(float a, float) { return vec3(0.13f, 0.13f, 0.19f) * (0.9f + 0.1f * Line(Fract(a * 40.0f) - 0.5f, 0.4f)); }

vec3 Shoes(float, float b) {
    if (b > 0.82f) return {0.2f, 0.13f, 0.1f};
    const vec3 brown{0.46f, 0.26f, 0.17f};
    return glm::mix(brown, vec3(0.62f, 0.4f, 0.28f), 0.5f * Line(b - 0.28f, 0.12f));
}

vec3 Red(float, float b) { return glm::mix(vec3(0.93f, 0.3f, 0.38f), vec3(0.8f, 0.14f, 0.24f), b); }

vec3 Sleeve(float, float b) {
    if (b > 0.8f) return glm::mix(navy, white, Line(b - 0.88f, 0.025f));
    return white;
}

} // namespace

Image Skin(int size) {
    return Image::Paint(size, size, 3, [](float, float t) {
        return Opaque(glm::mix(vec3(1.0f, 0.91f, 0.85f), vec3(0.99f, 0.87f, 0.81f), t));
    });
}

Image Clothes(int size) {
    return Image::Paint(size, size, 3, [](float s, float t) {
        struct Region {
            UvRect rect;
            vec3 (*paint)(float, float);
        };
        const Region regions[] = {{ClothesAtlas::top, Top},   {ClothesAtlas::skirt, Skirt},
                                  {ClothesAtlas::dark, Dark}, {ClothesAtlas::shoes, Shoes},
                                  {ClothesAtlas::red, Red},   {ClothesAtlas::sleeve, Sleeve}};
        // The first cell that contains the point wins, so the order of the table settles points on
        // a shared border.
        for (const auto& r : regions) {
            // Grow each region to its cell so filtering at the edges sees the same colours.
            const UvRect cell{std::floor(r.rect.u0 * 4.0f) / 4.0f, std::floor(r.rect.v0 * 4.0f) / 4.0f,
                              std::ceil(r.rect.u1 * 4.0f) / 4.0f, std::ceil(r.rect.v1 * 4.0f) / 4.0f};
            if (Inside(cell, s, t)) {
                // Outside the rect but within its cell, clamping repeats the nearest edge colour.
                // A rect from 0.27 to 0.48 owns the cell from 0.25 to 0.5.
                const glm::vec2 l = glm::clamp(Local(r.rect, s, t), 0.0f, 1.0f);
                return Opaque(r.paint(l.x, l.y));
            }
        }
        return Opaque(vec3(0.8f));
    });
}

Image Hair(int size) {
    return Image::Paint(size, size, 3, [](float s, float t) {
        const vec3 base{0.97f, 0.67f, 0.77f};
        // All the waves complete a whole number of cycles across s, so the left and right edges
        // match.
        const float strands = 0.5f + 0.5f * std::sin(2.0f * pi * (37.0f * s + 0.5f * std::sin(2.0f * pi * 5.0f * s)));
        const float fine = 0.5f + 0.5f * std::sin(2.0f * pi * 91.0f * s);
        vec3 c = base * (0.9f + 0.07f * strands + 0.025f * fine);
        // The two halves are shaded separately, the upper one with the gloss ring. Both brightness
        // factors are 1 at t = 0.5, so no step shows there.
        if (t < 0.5f) {
            const float b = t / 0.5f;
            // A glossy ring around the crown with a wavy edge.
            const float ring = Line(b - 0.3f - 0.012f * std::sin(2.0f * pi * 20.0f * s), 0.07f);
            c = glm::mix(c, vec3(1.0f, 0.9f, 0.94f), 0.75f * ring * (0.7f + 0.3f * strands));
            c *= 0.94f + 0.06f * b;
        } else {
            const float b = (t - 0.5f) / 0.5f;
            c *= 1.0f - 0.12f * b;
        }
        return Opaque(c);
    });
}

Image EyeWhite(int size) {
    return Image::Paint(size, size, 3, [](float, float t) {
        // The shade at the top fades out by t = 0.4.
        return Opaque(glm::mix(vec3(0.74f, 0.76f, 0.88f), vec3(0.99f, 0.99f, 1.0f), Smoothstep(0.0f, 0.4f, t)));
    });
}

Image Iris(int size) {
    return Image::Paint(size, size, 4, [](float s, float t) {
        // The disc's radius is 0.45 of the picture, which leaves a transparent margin around it.
        const float x = (s - 0.5f) / 0.45f, y = (t - 0.5f) / 0.45f; // y grows downwards
        const float r = std::sqrt(x * x + y * y);
        const vec3 rim{0.06f, 0.16f, 0.28f};
        // Transparent pixels still carry the rim colour, so filtering across the edge does not
        // blend in a foreign one.
        if (r > 1.0f) return vec4(rim, 0.0f);
        vec3 c = glm::mix(vec3(0.06f, 0.27f, 0.42f), vec3(0.42f, 0.9f, 0.86f), Smoothstep(-0.9f, 0.9f, y));
        // A whole number of rays keeps the pattern continuous where atan2 jumps from pi to -pi.
        c *= 1.0f + 0.07f * std::sin(24.0f * std::atan2(y, x));
        // The falling edges darken the top, down to a factor of 0.55 at y = -0.85 and above.
        c *= 1.0f - 0.45f * Smoothstep(-0.3f, -0.85f, y);
        // Weighting y by 0.8 makes the pupil slightly taller than wide.
        c = glm::mix(c, vec3(0.04f, 0.1f, 0.17f), Smoothstep(0.44f, 0.38f, std::sqrt(x * x + y * y * 0.8f)));
        c = glm::mix(c, rim, Smoothstep(0.86f, 0.93f, r));
        // Catch-lights.
        const float bx = (x + 0.36f) / 0.22f, by = (y + 0.42f) / 0.26f;
        c = glm::mix(c, vec3(1.0f), Smoothstep(1.0f, 0.8f, std::sqrt(bx * bx + by * by)));
        const float sx = (x - 0.4f) / 0.1f, sy = (y - 0.42f) / 0.1f;
        c = glm::mix(c, vec3(1.0f), Smoothstep(1.0f, 0.75f, std::sqrt(sx * sx + sy * sy)));
        return vec4(c, 1.0f);
    });
}

Image FaceLine(int size) {
    return Image::Paint(size, size, 3, [](float s, float t) {
        // The halves hold two separate colours with a hard border, so texture coordinates close to
        // 0.5 would pick up both when filtered.
        if (s < 0.5f) return Opaque(glm::mix(vec3(0.15f, 0.08f, 0.1f), vec3(0.32f, 0.16f, 0.18f), t));
        return Opaque(vec3(0.52f, 0.27f, 0.34f));
    });
}

Image Mouth(int size) {
    return Image::Paint(size, size, 3, [](float s, float t) {
        const float x = (s - 0.5f) * 2.0f, y = (t - 0.5f) * 2.0f;
        const float r = std::sqrt(x * x + y * y);
        vec3 c = glm::mix(vec3(0.42f, 0.1f, 0.15f), vec3(0.62f, 0.2f, 0.24f), Smoothstep(-0.8f, 0.6f, y));
        const float tx = x / 0.55f, ty = (y - 0.55f) / 0.38f;
        // A soft ellipse low in the picture, laid over the vertical gradient; the pale band at the
        // top follows it.
        c = glm::mix(c, vec3(0.94f, 0.5f, 0.55f), Smoothstep(1.0f, 0.85f, std::sqrt(tx * tx + ty * ty)));
        c = glm::mix(c, vec3(0.98f), Smoothstep(-0.6f, -0.68f, y));
        // The outline comes last and covers everything beyond r = 0.86, including the corners.
        c = glm::mix(c, vec3(0.4f, 0.13f, 0.15f), Smoothstep(0.78f, 0.86f, r));
        return Opaque(c);
    });
}

Image Cheek(int size) {
    return Image::Paint(size, size, 4, [](float s, float t) {
        const float x = (s - 0.5f) * 2.0f, y = (t - 0.5f) * 2.0f;
        float alpha = 0.0f;
        for (int k = -1; k <= 1; ++k) {
            // Three slanted strokes, centred at x = -0.55, 0 and 0.55 on the middle row and
            // shifting left as y grows.
            const float q = x + 0.45f * y - 0.55f * static_cast<float>(k);
            const float along = Smoothstep(0.75f, 0.45f, std::fabs(y));
            // The faded borders of neighbouring strokes overlap slightly, and max keeps them from
            // adding up.
            alpha = std::max(alpha, Line(q, 0.3f) * along);
        }
        // The colour is constant and only alpha varies, so soft edges do not shift in hue.
        return vec4(0.96f, 0.46f, 0.52f, alpha);
    });
}

} // namespace SampleAvatar::Textures
