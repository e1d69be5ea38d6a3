#pragma once

#include <array>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

namespace SampleAvatar {

// Up to four bone influences of one vertex; bone ids index the skeleton.
struct Influences {
    std::array<int, 4> bones{};
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

// Collects weighted bones from several sources and reduces them to the four strongest.
class InfluenceSet {
public:
    void Add(int bone, float weight);
    void Add(const Influences& influences, float scale);
    Influences Finish() const;

private:
    std::vector<std::pair<int, float>> entries_;
};

} // namespace SampleAvatar

namespace SampleAvatar {

inline Influences Single(int bone) {
    Influences out;
    out.bones = {bone, 0, 0, 0};
    return out;
}

} // namespace SampleAvatar
