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
    int Add(std::string name, std::string humanBone, int parent, glm::vec3 position);
    int Find(const std::string& name) const; // throws std::out_of_range when missing

    const std::vector<Bone>& Bones() const { return bones_; }
    const Bone& BoneAt(int index) const { return bones_.at(static_cast<size_t>(index)); }
    glm::vec3 Position(const std::string& name) const { return BoneAt(Find(name)).position; }
    glm::vec3 LocalTranslation(int index) const;

private:
    std::vector<Bone> bones_;
};

} // namespace SampleAvatar
