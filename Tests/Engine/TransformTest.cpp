// World and local placement through a parent chain, checked against matrices built with glm.
#include "Engine/Core/Transform.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Compares by component, so a failure names the axis that is off.
void ExpectVec(const Vector3& actual, const Vector3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
    EXPECT_NEAR(actual.z, expected.z, eps) << "z";
}

// A quaternion and its negation describe the same rotation, so unit quaternions match when the
// absolute dot product is near 1. Comparing the components would reject the negated form.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

// One local placement that can be turned into a glm matrix and also written through the Transform
// setters, so the two results can be compared. The axis need not have unit length, but it must not
// be zero, since it is normalised.
struct Placement {
    Vector3 position;
    Vector3 axis;
    float degrees;
    Vector3 scale;
    // Each glm call multiplies on the right, so a point is scaled first, then rotated, then moved.
    glm::mat4 Matrix() const {
        glm::mat4 m = glm::translate(glm::mat4(1), position);
        m = glm::rotate(m, glm::radians(degrees), glm::normalize(axis));
        return glm::scale(m, scale);
    }
    Quaternion Rotation() const { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }
    void ApplyTo(Transform& t) const {
        t.SetLocalPosition(position);
        t.SetLocalRotation(Rotation());
        t.SetLocalScale(scale);
    }
};

} // namespace

TEST(Transform, ParentChainMatchesMatrices) {
    Runtime runtime;
    SceneObject& root = runtime.CreateObject("Root");
    SceneObject& mid = runtime.CreateObject("Mid", &root);
    SceneObject& leaf = runtime.CreateObject("Leaf", &mid);
    // The only scale other than 1 is uniform and sits on the root. It therefore adds no shear: the
    // world axes stay perpendicular, and the product of the three rotations is the rotation of the
    // world matrix.
    const Placement pr{{1, 2, 3}, {0, 1, 0}, 90, {2, 2, 2}};
    const Placement pm{{0, 1, 0}, {1, 0, 0}, 30, {1, 1, 1}};
    const Placement pl{{0, 0, 0.5f}, {1, 1, 0}, -45, {1, 1, 1}};
    pr.ApplyTo(root.GetTransform());
    pm.ApplyTo(mid.GetTransform());
    pl.ApplyTo(leaf.GetTransform());
    Transform& t = leaf.GetTransform();

    // A point in the leaf's space goes through pl first, then pm, then pr, so the root stands on
    // the left.
    glm::mat4 world = pr.Matrix() * pm.Matrix() * pl.Matrix();
    // glm matrices are indexed column first, and column 3 holds the translation.
    ExpectVec(t.Position(), Vector3(world[3]));
    ExpectSameRotation(t.Rotation(), pr.Rotation() * pm.Rotation() * pl.Rotation());
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(t.LocalToWorldMatrix()[c][r], world[c][r], 1e-4f);

    // The directions are the world matrix's axes, normalised (the scale does not leak in).
    ExpectVec(t.Right(), glm::normalize(Vector3(world[0])));
    ExpectVec(t.Up(), glm::normalize(Vector3(world[1])));
    ExpectVec(t.Forward(), glm::normalize(Vector3(world[2])));
    // The w of 1 makes the translation count, as it must for a point.
    ExpectVec(t.TransformPoint({1, -2, 3}), Vector3(world * glm::vec4(1, -2, 3, 1)));
    ExpectVec(t.TransformDirection({0, 0, 1}), t.Forward());
    ExpectVec(t.InverseTransformPoint(t.TransformPoint({4, 5, 6})), {4, 5, 6});

    // Setting world values keeps them under the parent chain.
    t.SetPosition({-3, 7, 2});
    ExpectVec(t.Position(), {-3, 7, 2});
    Quaternion wanted = Math::FromEuler({10, 250, 40});
    t.SetRotation(wanted);
    ExpectSameRotation(t.Rotation(), wanted);
    // Turning the object in world space must leave the position set before it alone.
    ExpectVec(t.Position(), {-3, 7, 2});
}

TEST(Transform, RightOfAYawedObjectAndReparenting) {
    Runtime runtime;
    SceneObject& a = runtime.CreateObject("A");
    // A yaw of 90 degrees takes +X to -Z and +Z to +X. The object has no parent, so its world and
    // local rotation are the same.
    a.GetTransform().SetRotation(Math::FromEuler({0, 90, 0}));
    ExpectVec(a.GetTransform().Right(), {0, 0, -1});
    ExpectVec(a.GetTransform().Forward(), {1, 0, 0});

    SceneObject& b = runtime.CreateObject("B");
    b.GetTransform().SetLocalPosition({0, 0, 1});
    b.GetTransform().SetParent(&a.GetTransform()); // keeps local values
    ExpectVec(b.GetTransform().LocalPosition(), {0, 0, 1});
    // The local offset (0, 0, 1) is turned by the yaw of A and lands at (1, 0, 0).
    ExpectVec(b.GetTransform().Position(), {1, 0, 0});
    EXPECT_EQ(a.GetTransform().Find("B"), &b.GetTransform());
    b.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(a.GetTransform().Children().empty());
    // Detaching keeps the local values as well, so the old offset is now the world position.
    ExpectVec(b.GetTransform().Position(), {0, 0, 1});
}

namespace {

// The world placement and activity walked up the parent chain on every query, as the cached
// values must come out.
Matrix4 UncachedWorld(const Transform& t) {
    // Built from local values alone, with the parent's matrix on the left; the recursion ends at a
    // transform without a parent.
    Matrix4 local = Math::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    return t.Parent() ? UncachedWorld(*t.Parent()) * local : local;
}

// Multiplies the rotations and leaves scale out. Under an uneven parent scale the world matrix can
// contain shear, so the rotation could not simply be read back from its axes.
Quaternion UncachedRotation(const Transform& t) {
    return t.Parent() ? UncachedRotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
}

// One inactive ancestor is enough to switch off the whole branch below it.
bool UncachedActive(const SceneObject& o) {
    const Transform* parent = o.GetTransform().Parent();
    return o.ActiveSelf() && (!parent || UncachedActive(parent->Owner()));
}

// The walk starts at the object itself, so an object counts as its own ancestor here.
bool IsAncestorOrSelf(const Transform* candidate, const Transform* of) {
    for (const Transform* t = of; t; t = t->Parent())
        if (t == candidate) return true;
    return false;
}

} // namespace

// Random moves, reparents and (de)activations on a small forest, with queries in between so that
// some cached values are fresh and some stale when the next change comes.
TEST(Transform, CachedWorldValuesFollowEveryChange) {
    Runtime runtime;
    std::vector<SceneObject*> objects;
    // Gives three chains of four: O0, O4 and O8 are roots, and the others hang below the object
    // made just before them, as in O0, O1, O2, O3.
    for (int i = 0; i < 12; ++i)
        objects.push_back(&runtime.CreateObject(
            "O" + std::to_string(i), i > 0 && i % 4 != 0 ? objects[static_cast<std::size_t>(i - 1)] : nullptr));
    // The fixed seed repeats the same run with the same standard library, so the step number in a
    // failure message can be used to find the change that caused it.
    std::mt19937 random(7);
    auto pick = [&] { return objects[std::uniform_int_distribution<std::size_t>(0, objects.size() - 1)(random)]; };
    auto number = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto vector = [&](float lo, float hi) { return Vector3(number(lo, hi), number(lo, hi), number(lo, hi)); };
    // The small z offset keeps an all-zero draw from being normalised, which would give NaN.
    auto rotation = [&] { return glm::angleAxis(number(-3, 3), glm::normalize(vector(-1, 1) + Vector3(0, 0, 0.01f))); };

    for (int step = 0; step < 2000; ++step) {
        SceneObject& o = *pick();
        Transform& t = o.GetTransform();
        // The seven kinds of change take turns, so 2000 steps make at least 285 of each.
        switch (step % 7) {
        case 0: t.SetLocalPosition(vector(-2, 2)); break;
        case 1: t.SetLocalRotation(rotation()); break;
        // Scales stay at 0.5 or above, so the world matrices can be inverted for the check further
        // down.
        case 2: t.SetLocalScale(vector(0.5f, 2)); break;
        case 3: t.SetPosition(vector(-2, 2)); break;
        case 4: t.SetRotation(rotation()); break;
        case 5: {
            Transform* parent = number(0, 1) < 0.2f ? nullptr : &pick()->GetTransform();
            // Hanging an object below itself or one of its descendants would close a loop, and the
            // walks up the parent chain would not end. Such a pick changes nothing in this step.
            if (!parent || !IsAncestorOrSelf(&t, parent)) t.SetParent(parent);
            break;
        }
        case 6: o.SetActive(number(0, 1) < 0.6f); break;
        }
        for (SceneObject* q : objects) {
            if (number(0, 1) < 0.5f) continue; // leave some caches stale
            const Transform& qt = q->GetTransform();
            const Matrix4 expected = UncachedWorld(qt);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    ASSERT_NEAR(qt.LocalToWorldMatrix()[c][r], expected[c][r], 1e-3f) << "step " << step;
            ASSERT_NEAR(std::abs(glm::dot(qt.Rotation(), UncachedRotation(qt))), 1.0f, 1e-4f) << "step " << step;
            const Vector3 p = qt.Position(), expectedP(expected[3]);
            ASSERT_NEAR(glm::length(p - expectedP), 0.0f, 1e-3f) << "step " << step;
            // The inverse times the matrix should be the identity, whose diagonal adds up to 4.
            // The tolerance is wider than above because four products of rounded values are
            // summed.
            const Matrix4 identity = qt.WorldToLocalMatrix() * expected;
            ASSERT_NEAR(identity[0][0] + identity[1][1] + identity[2][2] + identity[3][3], 4.0f, 1e-2f)
                << "step " << step;
            ASSERT_EQ(q->ActiveInHierarchy(), UncachedActive(*q)) << "step " << step;
        }
    }
}
