#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace SampleAvatar {

struct Bone {
    std::string name;
    std::string humanBone; // VRM humanoid name; empty for hair and other extra bones
    int parent;            // -1 for the skeleton's root
    glm::vec3 position;    // rest position in model space; rest rotations are identity
};

// Bones in creation order. Parents always come before their children.
class Skeleton {
public:
    int add(std::string name, std::string humanBone, int parent, glm::vec3 position);
    int find(const std::string& name) const; // throws std::out_of_range when missing

    const std::vector<Bone>& bones() const { return bones_; }
    const Bone& bone(int index) const { return bones_.at(static_cast<size_t>(index)); }
    glm::vec3 position(const std::string& name) const { return bone(find(name)).position; }
    glm::vec3 localTranslation(int index) const;

private:
    std::vector<Bone> bones_;
};

} // namespace SampleAvatar
