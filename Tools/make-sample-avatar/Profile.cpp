/*
 * Interpolates vector values between sorted keys with a cubic Hermite curve. The constructor puts
 * the keys in order, which the interval search in At relies on.
 */
#include "Profile.h"

#include <algorithm>
#include <stdexcept>

namespace SampleAvatar {

Profile::Profile(std::vector<std::pair<float, glm::vec3>> keys) : keys_(std::move(keys)) {
    if (keys_.size() < 2) throw std::invalid_argument("a profile needs two keys");
    std::sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

glm::vec3 Profile::At(float x) const {
    if (x <= keys_.front().first) return keys_.front().second;
    if (x >= keys_.back().first) return keys_.back().second;
    // The range checks above leave x strictly inside, so the search stops before the end. It also
    // leaves x0 below x, so h stays positive even with duplicate keys.
    size_t i = 0;
    while (keys_[i + 1].first < x) ++i;
    const auto& [x0, y0] = keys_[i];
    const auto& [x1, y1] = keys_[i + 1];
    const float h = x1 - x0;
    // Catmull-Rom style tangents from the neighbouring keys; flat at the ends.
    auto slope = [&](size_t k) {
        if (k == 0 || k + 1 >= keys_.size()) return glm::vec3(0.0f);
        return (keys_[k + 1].second - keys_[k - 1].second) / (keys_[k + 1].first - keys_[k - 1].first);
    };
    // Slopes are per unit of x, while t covers the interval from 0 to 1, hence the scaling by h.
    const glm::vec3 m0 = slope(i) * h, m1 = slope(i + 1) * h;
    const float t = (x - x0) / h, t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
}

} // namespace SampleAvatar
