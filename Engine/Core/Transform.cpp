/*
 * Maintains a tree of transforms with cached world matrices and rotations. Setters store local
 * values and mark the subtree stale, and world queries go through RefreshWorld, which updates
 * stale ancestors first. The inverse matrix has its own flag and is computed when
 * WorldToLocalMatrix is called.
 */
#include "Engine/Core/Transform.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Math.h"

#include <algorithm>

namespace Engine {

void Transform::SetParent(Transform* parent) {
    if (parent == parent_) return;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Needed even though the local values are unchanged: a fresh child under a stale parent would
    // break the rule that lets marking stop early.
    MarkWorldStale();
    // Comes last, when parent_ and both child lists already describe the new tree.
    owner_.RefreshActiveInHierarchy();
}

// Searches direct children only; the first with the name wins.
Transform* Transform::Find(const std::string& childName) const {
    for (Transform* child : children_)
        if (child->Owner().Name() == childName) return child;
    return nullptr;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkWorldStale();
}

void Transform::SetLocalRotation(const Quaternion& r) {
    localRotation_ = r;
    MarkWorldStale();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkWorldStale();
}

void Transform::MarkWorldStale() {
    if (worldStale_) return;
    worldStale_ = true;
    for (Transform* child : children_) child->MarkWorldStale();
}

void Transform::RefreshWorld() const {
    if (!worldStale_) return;
    if (parent_) {
        // The parent's cached matrix and rotation are read directly below, so they must be current
        // first.
        parent_->RefreshWorld();
        localToWorld_ = Math::TimesTRS(parent_->localToWorld_, localPosition_, localRotation_, localScale_);
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        localToWorld_ = Math::TRS(localPosition_, localRotation_, localScale_);
        worldRotation_ = localRotation_;
    }
    worldStale_ = false;
    inverseStale_ = true;
}

Vector3 Transform::Position() const {
    // The parent's matrix alone is enough to place the local position, so this transform's own
    // cache is not refreshed.
    if (!parent_) return localPosition_;
    return Vector3(parent_->LocalToWorldMatrix() * Vector4(localPosition_, 1.0f));
}

Quaternion Transform::Rotation() const {
    RefreshWorld();
    return worldRotation_;
}

void Transform::SetPosition(const Vector3& world) {
    // With an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) is stored as local (2, 0,
    // 0).
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quaternion& world) {
    // World rotation is parent * local, so local is inverse(parent) * world; the order matters.
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * world : world);
}

// The reference points at the cache, so its contents change with a later refresh.
const Matrix4& Transform::LocalToWorldMatrix() const {
    RefreshWorld();
    return localToWorld_;
}

const Matrix4& Transform::WorldToLocalMatrix() const {
    RefreshWorld();
    if (inverseStale_) {
        worldToLocal_ = glm::inverse(localToWorld_);
        inverseStale_ = false;
    }
    return worldToLocal_;
}

Vector3 Transform::Right() const { return Rotation() * Vector3(1, 0, 0); }
Vector3 Transform::Up() const { return Rotation() * Vector3(0, 1, 0); }
Vector3 Transform::Forward() const { return Rotation() * Vector3(0, 0, 1); }

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f));
}

// Applies rotation alone, so position and scale have no effect.
Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1.0f));
}

} // namespace Engine
