/*
 * Computes tangents in two passes. The first goes over the triangles and adds up, per vertex,
 * angle-weighted directions in sum and signed angles in side; the second normalises each sum and
 * reduces side to a sign. Bad input never stops it: whatever cannot be used is skipped, and a
 * vertex left without a direction gets a fallback.
 */
#include "Engine/Rendering/Tangents.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

Vector3 Perpendicular(const Vector3& n) {
    // The axis must not run along n. For a unit normal with |x| of at least 0.9, |y| is at most
    // about 0.44, so the y axis leaves a long enough remainder.
    const Vector3 axis = std::abs(n.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 t = axis - n * glm::dot(n, axis);
    const float length = glm::length(t);
    return length > 1e-12f ? t / length : Vector3(1, 0, 0);
}

float CornerAngle(const Vector3& a, const Vector3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la <= 0.0f || lb <= 0.0f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos returns NaN.
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}

} // namespace

std::vector<Vector4> ComputeTangents(std::span<const Vector3> positions, std::span<const Vector3> normals,
                                     std::span<const Vector2> uv, std::span<const std::uint32_t> triangles) {
    const std::size_t n = positions.size();
    std::vector<Vector3> sum(n, Vector3(0.0f));
    std::vector<float> side(n, 0.0f);
    // With a wrong count of normals or UVs the triangle loop is skipped and all vertices get the
    // fallback.
    const bool usable = normals.size() == n && uv.size() == n;
    for (std::size_t i = 0; usable && i + 2 < triangles.size(); i += 3) {
        const std::uint32_t corner[3] = {triangles[i], triangles[i + 1], triangles[i + 2]};
        if (corner[0] >= n || corner[1] >= n || corner[2] >= n) continue;
        const Vector3 e1 = positions[corner[1]] - positions[corner[0]];
        const Vector3 e2 = positions[corner[2]] - positions[corner[0]];
        const Vector2 d1 = uv[corner[1]] - uv[corner[0]];
        const Vector2 d2 = uv[corner[2]] - uv[corner[0]];
        const float det = d1.x * d2.y - d2.x * d1.y;
        // The negated comparison also skips a NaN determinant.
        if (!(std::abs(det) > 1e-20f)) continue; // no UV area: no direction to give
        // Solves e1 = d1.x * U + d1.y * V and the same for e2. With e1 = x, e2 = y, d1 = (1, 0)
        // and d2 = (0, -1), det is -1, U is x and V is -y.
        const Vector3 alongU = (e1 * d2.y - e2 * d1.y) / det;
        const Vector3 alongV = (e2 * d1.x - e1 * d2.x) / det;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = corner[k];
            const Vector3& normal = normals[v];
            const Vector3 p = positions[v];
            const float angle = CornerAngle(positions[corner[(k + 1) % 3]] - p, positions[corner[(k + 2) % 3]] - p);
            const Vector3 t = alongU - normal * glm::dot(normal, alongU);
            const float length = glm::length(t);
            if (!(length > 1e-20f) || !(angle > 0.0f)) continue;
            sum[v] += t / length * angle;
            // Up the picture is -v in glTF UVs.
            side[v] += (glm::dot(glm::cross(normal, t), -alongV) < 0.0f ? -angle : angle);
        }
    }
    std::vector<Vector4> tangents(n);
    for (std::size_t v = 0; v < n; ++v) {
        const Vector3 normal = normals.size() == n ? normals[v] : Vector3(0, 1, 0);
        Vector3 t = sum[v] - normal * glm::dot(normal, sum[v]);
        const float length = glm::length(t);
        // Catches untouched vertices, tangents that cancel out and sums that are not finite.
        t = length > 1e-12f && std::isfinite(length) ? t / length : Perpendicular(normal);
        tangents[v] = Vector4(t, side[v] < 0.0f ? -1.0f : 1.0f);
    }
    return tangents;
}

} // namespace Engine
