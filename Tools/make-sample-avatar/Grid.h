#pragma once

#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "Influences.h"

namespace SampleAvatar {

// A parametric surface patch over (u, v) in [0, 1]^2, tessellated into a regular grid.
struct Grid {
    int segmentsU = 8;
    int segmentsV = 8;
    bool wrapU = false; // surface(0, v) == surface(1, v); the seam column is duplicated for UVs
    std::function<glm::vec3(float u, float v)> surface;
    std::function<glm::vec2(float u, float v)> uv;
    std::function<Influences(const glm::vec3& p)> skin;
    // A direction that points away from the visible side at p; it decides the winding.
    std::function<glm::vec3(float u, float v, const glm::vec3& p)> outward;
    // Optional: where the point (u, v) lies in each morph target.
    std::function<glm::vec3(int target, float u, float v)> morph;

    glm::vec3 NormalAt(float u, float v) const;
};

} // namespace SampleAvatar
