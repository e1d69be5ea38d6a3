/*
 * Stores bones in a flat list where a bone's id is its index.
 */
#include "Skeleton.h"

#include <stdexcept>

namespace SampleAvatar {

int Skeleton::Add(std::string name, std::string humanBone, int parent, glm::vec3 position) {
    // Refusing parents that do not exist yet keeps parents ahead of their children; a negative
    // parent marks a root.
    if (parent >= static_cast<int>(bones_.size())) throw std::out_of_range("parent bone not yet added");
    bones_.push_back({std::move(name), std::move(humanBone), parent, position});
    return static_cast<int>(bones_.size()) - 1;
}

int Skeleton::Find(const std::string& name) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].name == name) return static_cast<int>(i);
    }
    throw std::out_of_range("no bone named " + name);
}

glm::vec3 Skeleton::LocalTranslation(int index) const {
    const Bone& b = BoneAt(index);
    // Subtraction is enough because rest rotations are identity: the spine at 0.92 under hips at
    // 0.84 gets 0.08.
    return b.parent < 0 ? b.position : b.position - BoneAt(b.parent).position;
}

} // namespace SampleAvatar
