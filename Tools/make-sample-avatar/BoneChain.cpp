/*
 * Weights a point against bones by how far along the joint polyline it projects. The constructor
 * stores the arc length where each bone starts, and the call operator gives each bone the
 * difference between the ramp at its own start and the ramp at the next, so the weights passed to
 * the set add up to 1.
 */
#include "BoneChain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace SampleAvatar {

namespace {

// Smoothstep from 0 at x = -h to 1 at x = h, with 0.5 on the joint. A zero width becomes a hard
// step instead of a division by zero.
float Ramp(float x, float h) {
    if (h <= 0.0f) return x >= 0.0f ? 1.0f : 0.0f;
    const float t = std::clamp((x + h) / (2.0f * h), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

BoneChain::BoneChain(std::vector<int> bones, std::vector<glm::vec3> joints, glm::vec3 end, int parentBone, float blend)
    : bones_(std::move(bones)), points_(std::move(joints)), parent_(parentBone), blend_(blend) {
    points_.push_back(end);
    float s = 0.0f;
    for (size_t i = 0; i < bones_.size(); ++i) {
        starts_.push_back(s);
        s += glm::distance(points_[i], points_[i + 1]);
    }
}

float BoneChain::ArcLength(const glm::vec3& p) const {
    float best = std::numeric_limits<float>::max();
    float result = 0.0f;
    float s = 0.0f;
    const size_t segments = points_.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const glm::vec3 a = points_[i];
        const glm::vec3 d = points_[i + 1] - a;
        const float len2 = glm::dot(d, d);
        const float len = std::sqrt(len2);
        float t = len2 > 0.0f ? glm::dot(p - a, d) / len2 : 0.0f;
        // The outer segments extend past the chain's ends.
        const float lo = i == 0 ? -std::numeric_limits<float>::max() : 0.0f;
        const float hi = i + 1 == segments ? std::numeric_limits<float>::max() : 1.0f;
        t = std::clamp(t, lo, hi);
        const float dist = glm::distance(p, a + d * t);
        // The tolerance lets the earlier segment win near-ties, such as a point nearest to a
        // shared joint.
        if (dist < best - 1e-6f) {
            best = dist;
            // Negative before the first joint, which is how the parent's share grows there.
            result = s + t * len;
        }
        s += len;
    }
    return result;
}

Influences BoneChain::operator()(const glm::vec3& p) const {
    const float s = ArcLength(p);
    InfluenceSet set;
    const size_t n = bones_.size();
    auto width = [&](size_t boundary) {
        // A blend zone never reaches past the middle of its neighbouring segments.
        float h = blend_;
        // With 0.1 between joints, h is at most 0.045, so two zones use 0.09 and cannot overlap;
        // previous - next stays non-negative.
        if (boundary > 0) h = std::min(h, 0.45f * (starts_[boundary] - starts_[boundary - 1]));
        const float next =
            boundary + 1 < n ? starts_[boundary + 1] : starts_[boundary] + glm::distance(points_[n - 1], points_[n]);
        return std::min(h, 0.45f * (next - starts_[boundary]));
    };
    const bool hasParent = parent_ >= 0;
    float previous = hasParent ? Ramp(s - starts_[0], width(0)) : 1.0f;
    if (hasParent) set.Add(parent_, 1.0f - previous);
    for (size_t i = 0; i < n; ++i) {
        const float next = i + 1 < n ? Ramp(s - starts_[i + 1], width(i + 1)) : 0.0f;
        set.Add(bones_[i], previous - next);
        previous = next;
    }
    return set.Finish();
}

} // namespace SampleAvatar
