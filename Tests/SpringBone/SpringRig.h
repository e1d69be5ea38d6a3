/*
 * Builds the scene the spring tests share and gives them the means to advance and measure it. The
 * constructor creates the objects and copies RigOptions onto the spring component, Run steps the
 * runtime, and Pose and LastTail read the result for MaxDistance and Finite to judge. The raw
 * pointers refer to objects of the rig's own runtime, so a test that destroys some must stop using
 * them.
 */
#pragma once

// A hand-built avatar with one spring chain: avatar root > head > hair0 > hair1 > ... and a
// "secondary" child of the root carrying the spring-bone group.

#include "Vrm/SpringBone/VRMSpringBone.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Math.h"

#include <cmath>
#include <vector>

namespace SpringTests {

using Engine::Quaternion;
using Engine::Vector3;

// Tests set fields by name, which C++ accepts only in declaration order, so reordering the fields
// breaks those calls.
struct RigOptions {
    int bones = 3;
    Vector3 segment{0.0f, 0.0f, -0.1f}; // each bone's child offset: straight back, horizontal
    float stiffness = 1.0f;
    float gravity = 1.0f;
    float drag = 0.4f;
    float hitRadius = 0.02f;
};

struct SpringRig {
    Engine::Runtime runtime;
    Engine::SceneObject* avatar = nullptr;
    Engine::SceneObject* head = nullptr;
    Engine::SceneObject* secondary = nullptr;
    std::vector<Engine::SceneObject*> bones;
    Vrm::VRMSpringBone* spring = nullptr;

    explicit SpringRig(const RigOptions& o = {}) {
        avatar = &runtime.CreateObject("Avatar");
        head = &runtime.CreateObject("Head", avatar);
        head->GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
        Engine::SceneObject* parent = head;
        for (int i = 0; i < o.bones; ++i) {
            auto& bone = runtime.CreateObject("Hair" + std::to_string(i), parent);
            // The root bone sits 0.1 above the head, at height 1.6; with the default segment the
            // next two lie at z -0.1 and -0.2.
            bone.GetTransform().SetLocalPosition(i == 0 ? Vector3(0.0f, 0.1f, 0.0f) : o.segment);
            bones.push_back(&bone);
            parent = &bone;
        }
        secondary = &runtime.CreateObject("secondary", avatar);
        spring = &secondary->AddComponent<Vrm::VRMSpringBone>();
        spring->stiffnessForce = o.stiffness;
        spring->gravityPower = o.gravity;
        spring->dragForce = o.drag;
        spring->hitRadius = o.hitRadius;
        if (!bones.empty()) spring->rootBones.emplace_back(bones.front());
    }

    void Run(float seconds, float fps) {
        // Rounding keeps a product just under a whole number, such as 11.9999, from losing a
        // frame.
        int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) runtime.RunFrame(1.0f / fps);
    }

    Vector3 BonePosition(std::size_t i) const { return bones[i]->GetTransform().Position(); }
    // Needs at least one joint, as a count of zero would wrap round to a huge index.
    Vector3 LastTail() const { return spring->TailPosition(spring->JointCount() - 1); }

    // Every bone position and the last tail, for comparing whole poses.
    std::vector<Vector3> Pose() const {
        std::vector<Vector3> pose;
        for (auto* b : bones) pose.push_back(b->GetTransform().Position());
        pose.push_back(LastTail());
        return pose;
    }
};

// Compares points by index and ignores the surplus of a longer list, so callers pass poses of
// equal size; an empty list gives 0.
inline float MaxDistance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, glm::length(a[i] - b[i]));
    return worst;
}

inline bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace SpringTests
