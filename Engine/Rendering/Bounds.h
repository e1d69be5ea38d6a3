#pragma once

#include "Engine/Math/Types.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// An axis-aligned box: centre and half-size.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }

    static Bounds FromMinMax(const Vector3& min, const Vector3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }

    void Encapsulate(const Bounds& other) {
        *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
    }

    // The box around this box after the affine transform m (exact for the transformed corners).
    Bounds Transformed(const Matrix4& m) const {
        Vector3 c(m * Vector4(center, 1.0f));
        Vector3 e(0.0f);
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < 3; ++k) e[axis] += std::abs(m[k][axis]) * extents[k];
        return {c, e};
    }
};

} // namespace Engine
