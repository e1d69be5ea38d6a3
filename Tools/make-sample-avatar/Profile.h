#pragma once

#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace SampleAvatar {

// Up to three values keyed by one coordinate (e.g. width, depth and offset by height),
// interpolated smoothly between the keys and held constant outside them.
class Profile {
public:
    explicit Profile(std::vector<std::pair<float, glm::vec3>> keys);

    glm::vec3 At(float x) const;
    float First(float x) const { return At(x).x; }

private:
    std::vector<std::pair<float, glm::vec3>> keys_; // ascending keys
};

} // namespace SampleAvatar
