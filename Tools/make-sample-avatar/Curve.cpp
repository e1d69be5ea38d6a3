/*
 * Evaluates a smooth curve at even steps of distance. The constructor walks the spline once and
 * accumulates chord lengths in a table; At searches that table for the wanted distance and
 * converts the position found back to a spline parameter.
 */
#include "Curve.h"

#include <algorithm>
#include <stdexcept>

#include <glm/geometric.hpp>

namespace SampleAvatar {

namespace {
constexpr int samplesPerSegment = 64;
}

Curve::Curve(std::vector<glm::vec3> points) : points_(std::move(points)) {
    // The mirrored end points read both a point and its neighbour, so one point is not enough.
    if (points_.size() < 2) throw std::invalid_argument("a curve needs two points");
    const int segments = static_cast<int>(points_.size()) - 1;
    const int samples = segments * samplesPerSegment;
    table_.push_back(0.0f);
    glm::vec3 previous = Spline(0.0f);
    for (int i = 1; i <= samples; ++i) {
        const glm::vec3 p = Spline(static_cast<float>(i) / samplesPerSegment);
        length_ += glm::distance(p, previous);
        table_.push_back(length_);
        previous = p;
    }
}

glm::vec3 Curve::Spline(float s) const {
    const int segments = static_cast<int>(points_.size()) - 1;
    // At s = segments this keeps the last segment and lets t reach 1, so the final control point
    // is hit.
    const int i = std::clamp(static_cast<int>(s), 0, segments - 1);
    const float t = s - static_cast<float>(i);
    auto point = [&](int k) {
        // Mirror the end points so that the curve starts and ends on its control points.
        if (k < 0) return points_[0] * 2.0f - points_[1];
        if (k > segments)
            return points_[static_cast<size_t>(segments)] * 2.0f - points_[static_cast<size_t>(segments - 1)];
        return points_[static_cast<size_t>(k)];
    };
    const glm::vec3 p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

glm::vec3 Curve::At(float t) const {
    const float target = std::clamp(t, 0.0f, 1.0f) * length_;
    const auto it = std::lower_bound(table_.begin(), table_.end(), target);
    // A target of 0 matches entry 0, so hi is held at 1 to keep lo valid.
    const auto hi = static_cast<size_t>(std::max<std::ptrdiff_t>(1, it - table_.begin()));
    const size_t lo = hi - 1;
    const float span = table_[hi] - table_[lo];
    const float f = span > 0.0f ? (target - table_[lo]) / span : 0.0f;
    // Table index 96 means parameter 96 / 64 = 1.5, halfway through the second segment.
    return Spline((static_cast<float>(lo) + f) / samplesPerSegment);
}

} // namespace SampleAvatar
