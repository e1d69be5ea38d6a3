/*
 * Evaluates one tapered ellipsoid in two ways: Point works from angles, while FrontSurface solves
 * the same surface for z at a given x and y. Both go through Taper, so what Front places stays on
 * the shape that Point traces. A taper change made in only one of them would pull decals off the
 * head.
 */
#include "HeadShape.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "Shapes.h"

namespace SampleAvatar {

HeadShape::HeadShape(glm::vec3 centre, glm::vec3 radii) : centre_(centre), radii_(radii) {}

float HeadShape::Taper(float y) const {
    // The factor is 1 from the centre upwards and 0.7 at the lowest point; halfway down it is
    // about 0.89.
    const float below = std::clamp((centre_.y - y) / radii_.y, 0.0f, 1.0f);
    return 1.0f - 0.3f * std::pow(Shapes::Smoothstep(0.0f, 1.0f, below), 1.5f);
}

glm::vec3 HeadShape::Point(float theta, float alpha) const {
    const glm::vec3 d{std::sin(theta) * std::sin(alpha), std::cos(theta), -std::sin(theta) * std::cos(alpha)};
    glm::vec3 p = centre_ + radii_ * d;
    p.x = centre_.x + (p.x - centre_.x) * Taper(p.y);
    return p;
}

glm::vec3 HeadShape::FrontSurface(float x, float y) const {
    const float ex = (x - centre_.x) / (Taper(y) * radii_.x);
    const float ey = (y - centre_.y) / radii_.y;
    // Outside the silhouette the clamp keeps the root real, and z falls back to the centre plane.
    const float q = std::max(1.0f - ex * ex - ey * ey, 0.0f);
    return {x, y, centre_.z - radii_.z * std::sqrt(q)};
}

glm::vec3 HeadShape::FrontNormal(float x, float y) const {
    const float e = 1e-3f;
    const glm::vec3 dx = FrontSurface(x + e, y) - FrontSurface(x - e, y);
    const glm::vec3 dy = FrontSurface(x, y + e) - FrontSurface(x, y - e);
    // The cross product's sign depends on the order of the differences, so the result is turned to
    // face -Z, the front.
    glm::vec3 n = glm::normalize(glm::cross(dx, dy));
    return n.z > 0.0f ? -n : n;
}

glm::vec3 HeadShape::Front(float x, float y, float lift) const { return FrontSurface(x, y) + FrontNormal(x, y) * lift; }

} // namespace SampleAvatar
