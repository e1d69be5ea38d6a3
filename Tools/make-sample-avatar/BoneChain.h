#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "Influences.h"

namespace SampleAvatar {

// Smooth weights along a chain of bones: a point is projected onto the chain's polyline and
// blends between neighbouring bones near each joint, so limbs bend instead of shearing.
class BoneChain {
public:
    // joints[i] is where bones[i] starts; the last bone ends at `end`. Points before the first
    // joint go to `parentBone` (or to the first bone when there is none).
    BoneChain(std::vector<int> bones, std::vector<glm::vec3> joints, glm::vec3 end, int parentBone, float blend);

    Influences operator()(const glm::vec3& p) const;

private:
    float ArcLength(const glm::vec3& p) const;

    std::vector<int> bones_;
    std::vector<glm::vec3> points_; // joints followed by the end
    std::vector<float> starts_;     // arc length where each bone starts
    int parent_;
    float blend_;
};

} // namespace SampleAvatar
