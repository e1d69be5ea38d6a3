#pragma once

#include "Vrm/SpringBone/SpringJoint.h"

#include "Engine/Core/Ref.h"
#include "Engine/Math/Types.h"

#include <span>
#include <vector>

namespace Engine {
class SceneObject;
class Transform;
} // namespace Engine

namespace Vrm {

struct SpringParameters {
    float stiffness = 1.0f;
    float gravityPower = 0.0f;
    Engine::Vector3 gravityDir{0.0f, -1.0f, 0.0f}; // not normalised, as stored in the file
    float drag = 0.4f;
    float hitRadius = 0.02f;
};

// A world-space collision sphere (collider radius already scaled; the hit radius is added per joint).
struct SpringSphere {
    Engine::Vector3 centre{0.0f};
    float radius = 0.0f;
};

// The chains of one spring-bone group. Tails move by a Verlet step; each bone is turned so
// its rest axis points at its tail. Joints run parents first, and every rotation is written
// at once so the children see it. `centre` is the simulation frame (nullptr: world) and must
// be the same transform across calls until the next Reset.
class SpringBoneSimulation {
public:
    // A leaf bone's tail lies this far beyond it, along the direction from its parent.
    static constexpr float LeafTailLength = 0.07f;

    // Every descendant of each root becomes a joint (a bone reached twice is simulated once).
    // The rest pose is taken from the bones as they are now; then Reset.
    void Build(std::span<const Engine::Ref<Engine::SceneObject>> roots, const Engine::Transform* centre);
    // Rest rotations back on the bones, tails at rest in the current pose, no velocity.
    void Reset(const Engine::Transform* centre);
    // One integration step of `step` seconds.
    void Step(const SpringParameters& parameters, std::span<const SpringSphere> spheres,
              const Engine::Transform* centre, float step);
    // Turns the bones toward the tails as they are, without moving the tails.
    void Pose(const Engine::Transform* centre);

    std::size_t JointCount() const { return joints_.size(); }
    const SpringJoint& Joint(std::size_t index) const { return joints_[index]; }
    Engine::Vector3 TailPosition(std::size_t index, const Engine::Transform* centre) const;

private:
    void AddChain(Engine::SceneObject& bone, int parent);
    bool ParentFrame(const SpringJoint& joint, Engine::Matrix4& world, Engine::Quaternion& rotation) const;
    void Advance(const SpringParameters* parameters, std::span<const SpringSphere> spheres,
                 const Engine::Transform* centre, float step);

    std::vector<SpringJoint> joints_;
};

} // namespace Vrm
