/*
 * Mirrors matrices, points and tangents through one plane by flipping signs, and splits matrices
 * into translation, rotation and scale. The array versions change the caller's data in place, and
 * since a second pass undoes the first, each array must be converted exactly once.
 */
#include "Vrm/Parse/AxisConversion.h"

#include <cmath>

namespace Vrm::Axis {

// With Mirror::Z the translation's z, m[3][2], changes sign, while m[2][2] is mirrored on both
// sides and keeps its own.
glm::mat4 Matrix(const glm::mat4& m, Mirror mirror) {
    const int axis = Index(mirror);
    glm::mat4 r = m;
    // Elements whose row or column (but not both) is the mirrored axis change sign.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            if ((c == axis) != (row == axis)) r[c][row] = -r[c][row];
    return r;
}

void Points(std::span<glm::vec3> values, Mirror m) {
    const int axis = Index(m);
    for (auto& v : values) v[axis] = -v[axis];
}

void Tangents(std::span<glm::vec4> values, Mirror m) {
    const int axis = Index(m);
    for (auto& t : values) {
        t[axis] = -t[axis];
        t.w = -t.w;
    }
}

glm::quat NormalizedRotation(glm::quat q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negation so that a NaN length also ends up here.
    if (!(length > 1e-12f) || !std::isfinite(length)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

void Decompose(const glm::mat4& m, glm::vec3& translation, glm::quat& rotation, glm::vec3& scale) {
    translation = glm::vec3(m[3]);
    glm::vec3 axes[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
    for (int i = 0; i < 3; ++i) scale[i] = glm::length(axes[i]);
    // A quaternion cannot hold a reflection, so it moves into the scale: diag(1, 1, -1) gives
    // scale (-1, 1, 1) and a half turn about Y.
    if (glm::dot(glm::cross(axes[0], axes[1]), axes[2]) < 0.0f) scale.x = -scale.x;

    const float epsilon = 1e-8f;
    // Leaves before the divisions below; translation and scale are already set.
    if (std::abs(scale.x) < epsilon || std::abs(scale.y) < epsilon || std::abs(scale.z) < epsilon) {
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    glm::mat3 basis(axes[0] / scale.x, axes[1] / scale.y, axes[2] / scale.z);
    // Re-orthonormalise so shear does not leak into the rotation.
    basis[0] = glm::normalize(basis[0]);
    basis[1] = glm::normalize(basis[1] - glm::dot(basis[0], basis[1]) * basis[0]);
    basis[2] = glm::cross(basis[0], basis[1]);
    rotation = NormalizedRotation(glm::quat_cast(basis));
}

} // namespace Vrm::Axis
