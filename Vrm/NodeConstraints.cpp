/*
 * Turns destination nodes to follow their source nodes, measuring both against stored rest
 * rotations. SetConstraints takes those rests from the current local rotations, so it has to run
 * while the nodes stand at rest. Awake hooks Evaluate into the frame, and Evaluate writes each
 * result straight to the transform, so a later entry sees what an earlier one did.
 */
#include "Vrm/NodeConstraints.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Math.h"

#include <cmath>

namespace Vrm {

namespace {

using Engine::Quaternion;
using Engine::Vector3;

// Shortest rotation turning unit vector `from` onto unit vector `to`.
Quaternion FromTo(const Vector3& from, const Vector3& to) {
    const float d = glm::dot(from, to);
    // For opposite vectors the cross product and 1 + d both vanish, so the general formula would
    // have nothing to normalize. A half turn about a perpendicular axis serves instead; when
    // `from` lies along X, the cross with X is zero and Y is used.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = glm::cross(from, Vector3(1, 0, 0));
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(from, Vector3(0, 1, 0));
        axis = glm::normalize(axis);
        return Engine::Quat(axis.x, axis.y, axis.z, 0.0f);
    }
    const Vector3 c = glm::cross(from, to);
    // Adding 1 to the cosine gives the half angle without trigonometry: at 90 degrees both |c| and
    // w are 1, which normalizes to 0.707 each, the sine and cosine of 45 degrees.
    return Engine::Math::Normalize(Engine::Quat(c.x, c.y, c.z, 1.0f + d));
}

Quaternion ParentRotation(const Engine::Transform& t) {
    return t.Parent() ? t.Parent()->Rotation() : Engine::IdentityQuaternion();
}

} // namespace

NodeConstraints::NodeConstraints(Engine::SceneObject& owner) : Component(owner) {}

void NodeConstraints::Awake() {
    GetRuntime().AddSystem(
        Engine::FramePhase::AfterLateUpdate,
        [this] {
            if (IsActiveAndEnabled()) Evaluate();
        },
        Engine::Ref<Engine::Object>(static_cast<Engine::Object*>(this)));
}

void NodeConstraints::SetConstraints(std::vector<Constraint> constraints) {
    entries_.clear();
    for (auto& c : constraints) {
        // A constraint missing either end is dropped, so Count() can be lower than the number
        // passed in.
        if (!c.destination || !c.source) continue;
        Entry e;
        e.destinationRest = Engine::Math::Normalize(c.destination->GetTransform().LocalRotation());
        e.sourceRest = Engine::Math::Normalize(c.source->GetTransform().LocalRotation());
        e.constraint = std::move(c);
        entries_.push_back(std::move(e));
    }
}

void NodeConstraints::Evaluate() {
    for (const Entry& e : entries_) {
        Engine::SceneObject* destination = e.constraint.destination.Get();
        Engine::SceneObject* source = e.constraint.source.Get();
        if (!destination || !source) continue;
        Engine::Transform& dst = destination->GetTransform();
        const Engine::Transform& src = source->GetTransform();
        const Quaternion& dstRest = e.destinationRest;
        Quaternion result = dstRest;
        switch (e.constraint.kind) {
        case Kind::Rotation: result = dstRest * (glm::inverse(e.sourceRest) * src.LocalRotation()); break;
        case Kind::Roll: {
            // The source's turn since rest, seen from the destination's rest frame; its twist
            // about the axis is what the destination takes.
            const Quaternion delta = glm::inverse(e.sourceRest) * src.LocalRotation();
            const Quaternion inDestination =
                glm::inverse(dstRest) * e.sourceRest * delta * glm::inverse(e.sourceRest) * dstRest;
            const Vector3& axis = e.constraint.axis;
            const Vector3 turned = Engine::Math::Rotate(inDestination, axis);
            // FromTo gives the swing that tilts the axis; undoing it leaves the twist. If the
            // source only turned about the axis, `turned` equals it and the whole turn passes
            // through.
            result = dstRest * glm::inverse(FromTo(axis, glm::normalize(turned))) * inDestination;
            break;
        }
        case Kind::Aim: {
            const Quaternion parent = ParentRotation(dst);
            const Vector3 from = Engine::Math::Rotate(parent * dstRest, e.constraint.axis);
            const Vector3 toSource = src.Position() - dst.Position();
            const float length = glm::length(toSource);
            // Leaves the result at rest when the two nodes coincide; the negated comparison also
            // catches NaN.
            if (!(length > 1e-6f) || !std::isfinite(length)) break;
            // The swing is found in world space, so it is wrapped in the parent's rotation to
            // become a local one.
            result = glm::inverse(parent) * FromTo(from, toSource / length) * parent * dstRest;
            break;
        }
        }
        // The blend starts from rest, not from the current pose: weight 0 writes the rest rotation
        // and 1 the full result.
        dst.SetLocalRotation(Engine::Math::Slerp(dstRest, Engine::Math::Normalize(result), e.constraint.weight));
    }
}

} // namespace Vrm
