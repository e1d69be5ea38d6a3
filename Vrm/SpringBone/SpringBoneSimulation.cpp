/*
 * Swings chains of bones by moving a tail point for a joint and turning the bone to point at it.
 * Build and BuildChain fill joints_ from the bones at rest and end in Reset, which places the
 * tails. Step and Pose both run Advance, with and without parameters, so only Step moves the
 * tails. A pass walks joints_ in order, and a joint with child joints leaves its world placement
 * for them, so parents must come first. Tails are stored in the centre's frame but worked on in
 * world space.
 */
#include "Vrm/SpringBone/SpringBoneSimulation.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace Vrm {

using Engine::Matrix4;
using Engine::Quaternion;
using Engine::Vector3;
using Engine::Vector4;

namespace {

// Lengths up to this count as zero. Tests are written !(x > Epsilon) rather than x <= Epsilon so
// that NaN also takes the degenerate branch.
constexpr float Epsilon = 1e-6f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// m * (p, 1), summed as the full product does; w is not needed.
Vector3 Point(const Matrix4& m, const Vector3& p) {
    return (Vector3(m[0]) * p.x + Vector3(m[1]) * p.y) + (Vector3(m[2]) * p.z + Vector3(m[3]));
}

// The simulation frame: the centre's space, or world without a centre.
class Frame {
public:
    // The matrices are taken once, so one pass uses the same frame for all its joints even if a
    // bone it turns would move the centre.
    explicit Frame(const Engine::Transform* centre) : centred_(centre) {
        if (centre) {
            toWorld_ = centre->LocalToWorldMatrix();
            toCentre_ = glm::inverse(toWorld_);
        }
    }
    Vector3 ToWorld(const Vector3& p) const { return centred_ ? Point(toWorld_, p) : p; }
    Vector3 FromWorld(const Vector3& p) const { return centred_ ? Point(toCentre_, p) : p; }

private:
    bool centred_;
    Matrix4 toWorld_{1.0f}, toCentre_{1.0f};
};

// Shortest rotation turning unit vector `from` onto unit vector `to`.
Quaternion FromTo(const Vector3& from, const Vector3& to) {
    float d = glm::dot(from, to);
    if (d < -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis perpendicular to `from`.
        Vector3 axis = glm::cross(from, Vector3(1, 0, 0));
        // `from` lies along X, so the first cross product vanished; Y is then certain to be
        // perpendicular enough.
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(from, Vector3(0, 1, 0));
        axis = glm::normalize(axis);
        return Engine::Quat(axis.x, axis.y, axis.z, 0.0f);
    }
    // The cross product with w = 1 + dot is the half-angle quaternion before scaling. For a right
    // angle |c| = 1 and w = 1, which normalises to 0.707 and 0.707, the sine and cosine of 45
    // degrees.
    Vector3 c = glm::cross(from, to);
    return Engine::Math::Normalize(Engine::Quat(c.x, c.y, c.z, 1.0f + d));
}

// Keeps the tail at the bone's length from its head.
Vector3 Constrain(const Vector3& head, const Vector3& tail, float length, const Vector3& restDirection) {
    Vector3 d = tail - head;
    float l = glm::length(d);
    // Without a usable direction the tail falls back to its rest place, which also avoids dividing
    // by zero.
    if (!(l > Epsilon) || !std::isfinite(l)) return head + restDirection * length;
    return head + d * (length / l);
}

// The point of segment a..b nearest to p (a itself for a sphere, where b == a).
Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // A sphere has no segment to project on, and the division below would be by zero.
    if (!(lengthSquared > Epsilon * Epsilon)) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
}

} // namespace

void SpringBoneSimulation::Build(std::span<const Engine::Ref<Engine::SceneObject>> roots,
                                 const Engine::Transform* centre) {
    joints_.clear();
    for (const auto& root : roots)
        if (Engine::SceneObject* bone = root.Get()) {
            // The root's parent is never simulated here, even if it is another root's descendant.
            AddChain(*bone, -1);
        }
    // Runs once the list is complete, because a joint cannot know when it is added whether
    // children will follow.
    MarkParents();
    Reset(centre);
}

void SpringBoneSimulation::BuildChain(std::span<const SpringChainLink> links, const Engine::Transform* centre) {
    joints_.clear();
    for (const SpringChainLink& link : links) {
        Engine::SceneObject* bone = link.bone.Get();
        Engine::SceneObject* tailBone = link.tail.Get();
        if (!bone || !tailBone) continue;
        Engine::Transform& t = bone->GetTransform();
        SpringJoint joint;
        // Otherwise the parent stays -1 and ParentFrame reads the transform, which already carries
        // the rotations written earlier in the pass.
        joint.bone = link.bone;
        // Children read their parent's placement from this pass only when nothing lies between.
        if (!joints_.empty() && joints_.back().bone.Get() && t.Parent() == &joints_.back().bone->GetTransform())
            joint.parent = static_cast<int>(joints_.size()) - 1;
        joint.restLocalRotation = Engine::Math::Normalize(t.LocalRotation());
        const Vector3 tail = tailBone->GetTransform().Position();
        // The length is in world units while localTail is in the bone's own: under a world scale
        // of 2, a tail 0.1 away locally gives a length of 0.2.
        joint.length = glm::length(tail - t.Position());
        joint.localTail = t.InverseTransformPoint(tail);
        const float localLength = glm::length(joint.localTail);
        joint.fixed = !(joint.length > Epsilon) || !(localLength > Epsilon) || !Finite(joint.localTail);
        if (!joint.fixed) joint.boneAxis = joint.localTail / localLength;
        joint.ownParameters = true;
        joint.parameters = link.parameters;
        joints_.push_back(joint);
    }
    MarkParents();
    Reset(centre);
}

void SpringBoneSimulation::AddChain(Engine::SceneObject& bone, int parent) {
    // A bone already listed ends the walk here, so its descendants are not visited again either.
    for (const auto& j : joints_)
        if (j.bone.Get() == &bone) return;
    Engine::Transform& t = bone.GetTransform();
    SpringJoint joint;
    joint.bone = Engine::Ref<Engine::SceneObject>(bone);
    joint.parent = parent;
    joint.restLocalRotation = Engine::Math::Normalize(t.LocalRotation());

    Vector3 head = t.Position();
    Vector3 tail;
    if (!t.Children().empty()) {
        // With several children only the first sets the direction of swing; the others still
        // become joints below.
        tail = t.Children().front()->Position();
    } else {
        // With the parent at height 1.0 and this leaf straight below at 0.9, the direction is down
        // and the tail lands at 0.83. No parent, or one at the same point, also gives straight
        // down.
        Vector3 along = t.Parent() ? head - t.Parent()->Position() : Vector3(0.0f);
        float l = glm::length(along);
        Vector3 direction = l > Epsilon ? along / l : Vector3(0, -1, 0);
        tail = head + direction * LeafTailLength;
    }
    joint.length = glm::length(tail - head);
    joint.localTail = t.InverseTransformPoint(tail);
    float localLength = glm::length(joint.localTail);
    joint.fixed = !(joint.length > Epsilon) || !(localLength > Epsilon) || !Finite(joint.localTail);
    if (!joint.fixed) joint.boneAxis = joint.localTail / localLength;

    // Children get an index, not a pointer, since the vector may reallocate while they are added.
    // Pushing before the recursion keeps parents ahead of children.
    int index = static_cast<int>(joints_.size());
    joints_.push_back(joint);
    for (Engine::Transform* child : t.Children()) AddChain(child->Owner(), index);
}

void SpringBoneSimulation::MarkParents() {
    for (auto& j : joints_)
        if (j.parent >= 0) joints_[static_cast<std::size_t>(j.parent)].parentOfJoint = true;
}

// Gives the parent's world matrix and rotation, or false if the parent joint was not placed in
// this pass; callers then skip the joint, and so its whole branch.
bool SpringBoneSimulation::ParentFrame(const SpringJoint& joint, Matrix4& world, Quaternion& rotation) const {
    if (joint.parent >= 0) {
        const SpringJoint& p = joints_[static_cast<std::size_t>(joint.parent)];
        if (!p.placed) return false;
        world = p.world;
        rotation = p.worldRotation;
        return true;
    }
    const Engine::Transform* parent = joint.bone->GetTransform().Parent();
    world = parent ? parent->LocalToWorldMatrix() : Matrix4(1.0f);
    rotation = parent ? parent->Rotation() : Engine::IdentityQuaternion();
    return true;
}

void SpringBoneSimulation::Reset(const Engine::Transform* centre) {
    const Frame frame(centre);
    for (auto& j : joints_) {
        j.placed = false;
        Engine::SceneObject* bone = j.bone.Get();
        Matrix4 parentWorld;
        Quaternion parentRotation;
        if (!bone || !ParentFrame(j, parentWorld, parentRotation)) continue;
        Engine::Transform& t = bone->GetTransform();
        t.SetLocalRotation(j.restLocalRotation);
        // Composed from the parent's placement instead of read back from the transform, so
        // children build on exactly the rotation just written.
        j.world = Engine::Math::TimesTRS(parentWorld, t.LocalPosition(), j.restLocalRotation, t.LocalScale());
        j.worldRotation = parentRotation * j.restLocalRotation;
        j.placed = true;
        Vector3 tail = Point(j.world, j.fixed ? Vector3(0.0f) : j.localTail);
        // Equal current and previous tails mean zero inertia in the next step.
        j.currentTail = j.previousTail = frame.FromWorld(tail);
    }
}

void SpringBoneSimulation::Step(const SpringParameters& parameters, std::span<const SpringSphere> spheres,
                                const Engine::Transform* centre, float step) {
    Advance(&parameters, spheres, centre, step);
}

// Null parameters make Advance skip the integration and collisions, so the empty spheres and zero
// step are never used.
void SpringBoneSimulation::Pose(const Engine::Transform* centre) { Advance(nullptr, {}, centre, 0.0f); }

void SpringBoneSimulation::Advance(const SpringParameters* parameters, std::span<const SpringSphere> spheres,
                                   const Engine::Transform* centre, float step) {
    const Frame frame(centre);
    for (auto& j : joints_) {
        j.placed = false;
        Engine::SceneObject* bone = j.bone.Get();
        Matrix4 parentWorld;
        Quaternion parentRotation;
        if (!bone || !ParentFrame(j, parentWorld, parentRotation)) continue;
        Engine::Transform& t = bone->GetTransform();
        Quaternion local = j.restLocalRotation;

        if (!j.fixed) {
            // The head depends only on the parent, so it is known before this bone's own rotation
            // is chosen.
            Vector3 head = Point(parentWorld, t.LocalPosition());
            Quaternion rest = parentRotation * j.restLocalRotation;
            Vector3 restDirection = rest * j.boneAxis;
            // Both stored tails go through the centre's present matrix, so movement of the centre
            // itself carries them along and adds no inertia.
            Vector3 tail = frame.ToWorld(j.currentTail);
            if (parameters) {
                const SpringParameters& p = j.ownParameters ? j.parameters : *parameters;
                // Inertia is the last step's displacement, not a speed, so steps should be of
                // equal length. A drag of 0.4 keeps 0.6 of it; 1 keeps none.
                Vector3 inertia = (tail - frame.ToWorld(j.previousTail)) * (1.0f - p.drag);
                Vector3 next =
                    tail + inertia + restDirection * (p.stiffness * step) + p.gravityDir * (p.gravityPower * step);
                // The length is restored before the collision test, so the spheres are tested
                // against a place the tail can really reach.
                next = Constrain(head, next, j.length, restDirection);
                if (!spheres.empty()) {
                    const Vector3& scale = t.LocalScale();
                    // Brings the hit radius to world units, like the sphere radii, by the largest
                    // axis of the parent's scale times that of the bone's.
                    const float hit = p.hitRadius * Engine::Math::LargestAxisScale(parentWorld) *
                                      std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
                    for (const SpringSphere& s : spheres) {
                        float r = s.radius + hit;
                        const Vector3 nearest = ClosestOnSegment(s.centre, s.tail, next);
                        Vector3 out = next - nearest;
                        if (glm::dot(out, out) > r * r) continue;
                        float d = glm::length(out);
                        if (!(d > Epsilon)) {
                            // Tail at the collider's core: leave on the head's side.
                            out = head - nearest;
                            d = glm::length(out);
                            // The head is at the core too; restDirection is already a unit vector,
                            // hence the distance of 1.
                            if (!(d > Epsilon)) out = restDirection, d = 1.0f;
                        }
                        // With r = 0.12 and d = 0.06 the offset doubles, putting the tail on the
                        // surface. Restoring the length can shift it again, and later spheres
                        // start from this result, so their order matters.
                        next = Constrain(head, nearest + out * (r / d), j.length, restDirection);
                    }
                }
                if (!Finite(next)) {
                    // A broken pose from outside: restart this joint at rest, without velocity.
                    next = head + restDirection * j.length;
                    // The line after this block copies currentTail into previousTail, which is
                    // what removes the velocity.
                    j.currentTail = frame.FromWorld(next);
                }
                j.previousTail = j.currentTail;
                j.currentTail = frame.FromWorld(next);
                tail = next;
            }
            Vector3 toTail = tail - head;
            float l = glm::length(toTail);
            // If this fails, `local` keeps the rest rotation. Only the direction counts, so in
            // Pose the tail need not be at the bone's length.
            if (l > Epsilon && std::isfinite(l)) {
                // The swing is a world rotation, so it goes on the left of the rest rotation; the
                // parent's rotation is then taken off to get a local one.
                Quaternion world = FromTo(restDirection, toTail / l) * rest;
                local = Engine::Math::Normalize(glm::inverse(parentRotation) * world);
            }
        }

        t.SetLocalRotation(local);
        // Only the joints below read this placement.
        if (j.parentOfJoint) j.world = Engine::Math::TimesTRS(parentWorld, t.LocalPosition(), local, t.LocalScale());
        j.worldRotation = parentRotation * local;
        j.placed = true;
    }
}

// `index` must be below JointCount(), and `centre` must be the frame the tails were stored in.
Vector3 SpringBoneSimulation::TailPosition(std::size_t index, const Engine::Transform* centre) const {
    const SpringJoint& j = joints_[index];
    return centre ? centre->TransformPoint(j.currentTail) : j.currentTail;
}

} // namespace Vrm
