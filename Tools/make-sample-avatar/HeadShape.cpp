#include "HeadShape.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "Shapes.h"

namespace SampleAvatar {

HeadShape::HeadShape(glm::vec3 centre, glm::vec3 radii) : centre_(centre), radii_(radii) {}

float HeadShape::taper(float y) const {
    const float below = std::clamp((centre_.y - y) / radii_.y, 0.0f, 1.0f);
    return 1.0f - 0.3f * std::pow(Shapes::smoothstep(0.0f, 1.0f, below), 1.5f);
}

glm::vec3 HeadShape::point(float theta, float alpha) const {
    const glm::vec3 d{std::sin(theta) * std::sin(alpha), std::cos(theta), -std::sin(theta) * std::cos(alpha)};
    glm::vec3 p = centre_ + radii_ * d;
    p.x = centre_.x + (p.x - centre_.x) * taper(p.y);
    return p;
}

glm::vec3 HeadShape::frontSurface(float x, float y) const {
    const float ex = (x - centre_.x) / (taper(y) * radii_.x);
    const float ey = (y - centre_.y) / radii_.y;
    const float q = std::max(1.0f - ex * ex - ey * ey, 0.0f);
    return {x, y, centre_.z - radii_.z * std::sqrt(q)};
}

glm::vec3 HeadShape::frontNormal(float x, float y) const {
    const float e = 1e-3f;
    const glm::vec3 dx = frontSurface(x + e, y) - frontSurface(x - e, y);
    const glm::vec3 dy = frontSurface(x, y + e) - frontSurface(x, y - e);
    glm::vec3 n = glm::normalize(glm::cross(dx, dy));
    return n.z > 0.0f ? -n : n;
}

glm::vec3 HeadShape::front(float x, float y, float lift) const { return frontSurface(x, y) + frontNormal(x, y) * lift; }

} // namespace SampleAvatar
