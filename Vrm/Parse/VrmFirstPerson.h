#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace Vrm {

enum class FirstPersonFlag { Auto, Both, ThirdPersonOnly, FirstPersonOnly };

enum class LookAtType { Bone, BlendShape };

struct VrmMeshAnnotation {
    int mesh = -1;
    FirstPersonFlag flag = FirstPersonFlag::Auto;
};

// output = curve(min(|angle|, xRange) / xRange) * yRange
struct VrmLookAtMap {
    std::vector<float> curve; // keyframes of (time, value, inTangent, outTangent)
    float xRange = 90.0f;
    float yRange = 10.0f;
};

struct VrmFirstPerson {
    int bone = -1;          // node index; the head bone when the file names none
    glm::vec3 offset{0.0f}; // headset position relative to the bone, engine axes
    std::vector<VrmMeshAnnotation> meshAnnotations;
    LookAtType lookAtType = LookAtType::Bone;
    VrmLookAtMap horizontalInner;
    VrmLookAtMap horizontalOuter;
    VrmLookAtMap verticalDown;
    VrmLookAtMap verticalUp;
};

} // namespace Vrm
