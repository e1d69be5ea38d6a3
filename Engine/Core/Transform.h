#pragma once

#include "Engine/Math/Types.h"

#include <string>
#include <vector>

namespace Engine {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent. The world matrix and
// rotation are cached: a change to a transform marks it and its descendants stale, and the next
// world query recomputes only the stale part of the parent chain.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& Owner() const { return owner_; }

    Transform* Parent() const { return parent_; }
    const std::vector<Transform*>& Children() const { return children_; }
    // Keeps the local values (world placement changes with the new parent).
    void SetParent(Transform* parent);
    Transform* Find(const std::string& childName) const;

    const Vector3& LocalPosition() const { return localPosition_; }
    const Quaternion& LocalRotation() const { return localRotation_; }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& r);
    void SetLocalScale(const Vector3& s);

    Vector3 Position() const;
    Quaternion Rotation() const;
    void SetPosition(const Vector3& world);
    void SetRotation(const Quaternion& world);

    const Matrix4& LocalToWorldMatrix() const;
    const Matrix4& WorldToLocalMatrix() const;

    Vector3 Right() const;
    Vector3 Up() const;
    Vector3 Forward() const;

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;

private:
    // A stale transform has only stale descendants, so marking stops at one already stale.
    void MarkWorldStale();
    void RefreshWorld() const;

    SceneObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_ = Quaternion(1, 0, 0, 0);
    Vector3 localScale_{1.0f};

    mutable Matrix4 localToWorld_{1.0f};
    mutable Matrix4 worldToLocal_{1.0f};
    mutable Quaternion worldRotation_ = Quaternion(1, 0, 0, 0);
    mutable bool worldStale_ = true;
    mutable bool inverseStale_ = true;
};

} // namespace Engine
