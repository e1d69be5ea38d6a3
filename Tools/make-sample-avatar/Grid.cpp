/*
 * Finds a patch's unit normal from central differences of its surface function, moving the sample
 * point inward where they vanish.
 */
#include "Grid.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace SampleAvatar {

namespace {

glm::vec3 CrossAt(const Grid& g, float u, float v) {
    const float e = 1e-3f;
    auto at = [&](float a, float b) {
        // A wrapped patch is sampled slightly past its seam, so its surface must accept u from
        // about -0.001 to 1.001.
        if (!g.wrapU) a = std::clamp(a, 0.0f, 1.0f);
        return g.surface(a, std::clamp(b, 0.0f, 1.0f));
    };
    const glm::vec3 du = at(u + e, v) - at(u - e, v);
    const glm::vec3 dv = at(u, v + e) - at(u, v - e);
    return glm::cross(du, dv);
}

} // namespace

glm::vec3 Grid::NormalAt(float u, float v) const {
    glm::vec3 n = CrossAt(*this, u, v);
    // Poles and collapsed edges have no tangent plane; borrow it from just inside the patch.
    for (float nudge : {0.01f, 0.03f}) {
        // This tests the squared length, so 1e-16 stands for a length of 1e-8.
        if (glm::dot(n, n) > 1e-16f) break;
        const float vv = v < 0.5f ? v + nudge : v - nudge;
        const float uu = wrapU ? u : (u < 0.5f ? u + nudge : u - nudge);
        n = CrossAt(*this, uu, vv);
    }
    const float len = glm::length(n);
    return len > 0.0f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace SampleAvatar
