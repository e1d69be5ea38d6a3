#pragma once

#include <vector>

#include <glm/vec3.hpp>

namespace SampleAvatar {

// Uniform Catmull-Rom spline through control points, re-parametrised by arc
// length so that t in [0, 1] walks it at constant speed and tessellation stays even.
class Curve {
public:
    explicit Curve(std::vector<glm::vec3> points);

    glm::vec3 At(float t) const;
    float Length() const { return length_; }

private:
    glm::vec3 Spline(float s) const; // s in [0, segments]

    std::vector<glm::vec3> points_;
    std::vector<float> table_; // arc length at evenly spaced spline parameters
    float length_ = 0.0f;
};

} // namespace SampleAvatar
