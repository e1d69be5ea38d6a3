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

// A world-space collision sphere (collider radius already scaled; the hit radius is added per joint),
// or a capsule: every point within the radius of the segment from centre to tail.
struct SpringSphere {
    Engine::Vector3 centre{0.0f};
    float radius = 0.0f;
    Engine::Vector3 tail = centre; // equal to centre for a sphere
};

// One link of an explicit chain (VRM 1.0): the bone swings so that it points at `tail`, a
// descendant; nodes between the two move with the bone.
struct SpringChainLink {
    Engine::Ref<Engine::SceneObject> bone;
    Engine::Ref<Engine::SceneObject> tail;
    SpringParameters parameters;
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
    // The links become the joints, in order (parents first), each with its own parameters.
    void BuildChain(std::span<const SpringChainLink> links, const Engine::Transform* centre);
    // Rest rotations back on the bones, tails at rest in the current pose, no velocity.
    void Reset(const Engine::Transform* centre);
    // One integration step of `step` seconds; joints with parameters of their own use those.
    void Step(const SpringParameters& parameters, std::span<const SpringSphere> spheres,
              const Engine::Transform* centre, float step);
    // Turns the bones toward the tails as they are, without moving the tails.
    void Pose(const Engine::Transform* centre);

    std::size_t JointCount() const { return joints_.size(); }
    const SpringJoint& Joint(std::size_t index) const { return joints_[index]; }
    Engine::Vector3 TailPosition(std::size_t index, const Engine::Transform* centre) const;

private:
    void AddChain(Engine::SceneObject& bone, int parent);
    void MarkParents();
    bool ParentFrame(const SpringJoint& joint, Engine::Matrix4& world, Engine::Quaternion& rotation) const;
    void Advance(const SpringParameters* parameters, std::span<const SpringSphere> spheres,
                 const Engine::Transform* centre, float step);

    std::vector<SpringJoint> joints_;
};

} // namespace Vrm
