#pragma once

#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "Grid.h"

namespace SampleAvatar {

// A rectangle of a texture atlas, in glTF UVs (v = 0 is the top row of the image).
struct UvRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    glm::vec2 Map(float a, float b) const { return {u0 + (u1 - u0) * a, v0 + (v1 - v0) * b}; }
};

using SkinFn = std::function<Influences(const glm::vec3&)>;

// A tube swept along a centre line. The section is an ellipse (wide, thin) per angle, with the
// thin axis along the reference direction projected off the tangent.
struct Sweep {
    std::function<glm::vec3(float t)> centre;
    std::function<glm::vec3(float t)> reference;
    std::function<glm::vec2(float t, float angle)> radius;
    int segmentsAround = 12;
    int segmentsAlong = 12;
    UvRect uv;
    SkinFn skin;
};

namespace Shapes {

// u runs around the vertical axis starting at the back (seam hidden), v from top to bottom.
Grid Ellipsoid(glm::vec3 centre, glm::vec3 radii, int segmentsU, int segmentsV, UvRect uv, SkinFn skin);
// Rounder-edged box: exponent 2 is an ellipsoid, larger values get boxier.
Grid SuperEllipsoid(glm::vec3 centre, glm::vec3 radii, float exponent, int segmentsU, int segmentsV, UvRect uv,
                    SkinFn skin);
Grid Swept(const Sweep& sweep);
// A straight tube from a to b with round caps; radius(t) with t = 0 at a and 1 at b.
Grid Capsule(glm::vec3 a, glm::vec3 b, std::function<float(float)> radius, glm::vec3 reference, int segmentsAround,
             int segmentsAlong, UvRect uv, SkinFn skin);

float Smoothstep(float edge0, float edge1, float x);
// Signed power, keeps the sign of x.
float Spow(float x, float p);

} // namespace Shapes

} // namespace SampleAvatar
