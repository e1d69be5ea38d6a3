/*
 * Builds grid descriptions for ellipsoids, boxier variants, swept tubes and capsules. No vertices
 * are made here: each builder returns closures for surface, texture coordinates, skinning and
 * outward direction, to be sampled later. Ellipsoid is a special case of SuperEllipsoid, and
 * Capsule expresses itself as a Sweep passed to Swept. The closures capture by value, so they
 * outlive the arguments.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace SampleAvatar::Shapes {

namespace {
constexpr float pi = 3.14159265358979f;
}

// The edges must differ, but may be given in falling order, which reverses the ramp: with edges
// 0.13 and 0.11, x = 0.11 gives 1 and x = 0.13 gives 0.
float Smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Spow(float x, float p) { return std::copysign(std::pow(std::fabs(x), p), x); }

Grid SuperEllipsoid(glm::vec3 centre, glm::vec3 radii, float exponent, int segmentsU, int segmentsV, UvRect uv,
                    SkinFn skin) {
    Grid g;
    g.segmentsU = segmentsU;
    g.segmentsV = segmentsV;
    g.wrapU = true;
    // Exponent 2 leaves sines and cosines unchanged. Exponent 4 gives e = 0.5, which raises 0.707
    // at 45 degrees to 0.841 and pushes the corners out.
    const float e = 2.0f / exponent;
    g.surface = [=](float u, float v) {
        // At u = 0 the angle is -pi, which points to +Z, the back; u = 0.5 faces the front.
        const float a = 2.0f * pi * u - pi;
        const float t = pi * v;
        const float st = Spow(std::sin(t), e);
        return centre + radii * glm::vec3(st * Spow(std::sin(a), e), Spow(std::cos(t), e), -st * Spow(std::cos(a), e));
    };
    g.uv = [uv](float u, float v) { return uv.Map(u, v); };
    g.skin = std::move(skin);
    g.outward = [centre](float, float, const glm::vec3& p) { return p - centre; };
    return g;
}

Grid Ellipsoid(glm::vec3 centre, glm::vec3 radii, int segmentsU, int segmentsV, UvRect uv, SkinFn skin) {
    return SuperEllipsoid(centre, radii, 2.0f, segmentsU, segmentsV, uv, std::move(skin));
}

Grid Swept(const Sweep& s) {
    Grid g;
    g.segmentsU = s.segmentsAround;
    g.segmentsV = s.segmentsAlong;
    g.wrapU = true;
    auto centre = s.centre;
    auto reference = s.reference;
    auto radius = s.radius;
    g.surface = [=](float u, float v) {
        const float e = 1e-3f;
        const glm::vec3 c = centre(v);
        // Clamping to the ends turns the central difference into a one-sided one there. The centre
        // line must keep moving, as a zero difference cannot be normalised.
        glm::vec3 tangent = centre(std::min(v + e, 1.0f)) - centre(std::max(v - e, 0.0f));
        tangent = glm::normalize(tangent);
        const glm::vec3 r = reference(v);
        // Removing the part along the tangent makes n perpendicular to it. The reference must
        // therefore not run parallel to the centre line.
        const glm::vec3 n = glm::normalize(r - glm::dot(r, tangent) * tangent);
        const glm::vec3 b = glm::cross(tangent, n);
        const float a = 2.0f * pi * u;
        const glm::vec2 rad = radius(v, a);
        return c + b * (rad.x * std::cos(a)) + n * (rad.y * std::sin(a));
    };
    const UvRect uv = s.uv;
    g.uv = [uv](float u, float v) { return uv.Map(u, v); };
    g.skin = s.skin;
    g.outward = [centre](float, float v, const glm::vec3& p) { return p - centre(v); };
    return g;
}

Grid Capsule(glm::vec3 a, glm::vec3 b, std::function<float(float)> radius, glm::vec3 reference, int segmentsAround,
             int segmentsAlong, UvRect uv, SkinFn skin) {
    const float length = glm::distance(a, b);
    const glm::vec3 dir = (b - a) / length;
    const float ra = radius(0.0f);
    const float rb = radius(1.0f);
    // The caps extend past both end points, so v covers them as well. With a length of 0.2 and end
    // radii of 0.05, v = 0 lies at -0.05 and v = 0.5 at 0.1.
    const float total = ra + length + rb;
    // Position along the axis, measured from a, for the sweep parameter v.
    auto axial = [=](float v) { return -ra + v * total; };
    Sweep s;
    s.centre = [=](float v) { return a + dir * axial(v); };
    s.reference = [reference](float) { return reference; };
    s.radius = [=](float v, float) {
        const float x = axial(v);
        float r;
        if (x < 0.0f) {
            const float k = x / ra;
            // k is the distance into the cap as a fraction of its radius, and the circle equation
            // gives the section: halfway, r is 0.866 of ra. The max guards against rounding at the
            // tip.
            r = ra * std::sqrt(std::max(0.0f, 1.0f - k * k));
        } else if (x > length) {
            const float k = (x - length) / rb;
            r = rb * std::sqrt(std::max(0.0f, 1.0f - k * k));
        } else {
            r = radius(x / length);
        }
        return glm::vec2(r, r);
    };
    s.segmentsAround = segmentsAround;
    s.segmentsAlong = segmentsAlong;
    s.uv = uv;
    s.skin = std::move(skin);
    return Swept(s);
}

} // namespace SampleAvatar::Shapes
