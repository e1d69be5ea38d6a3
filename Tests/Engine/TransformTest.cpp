// World and local placement through a parent chain, checked against matrices built with glm.
#include "Engine/Core/Transform.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

void ExpectVec(const Vector3& actual, const Vector3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
    EXPECT_NEAR(actual.z, expected.z, eps) << "z";
}

void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

struct Placement {
    Vector3 position;
    Vector3 axis;
    float degrees;
    Vector3 scale;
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
    const Placement pr{{1, 2, 3}, {0, 1, 0}, 90, {2, 2, 2}};
    const Placement pm{{0, 1, 0}, {1, 0, 0}, 30, {1, 1, 1}};
    const Placement pl{{0, 0, 0.5f}, {1, 1, 0}, -45, {1, 1, 1}};
    pr.ApplyTo(root.GetTransform());
    pm.ApplyTo(mid.GetTransform());
    pl.ApplyTo(leaf.GetTransform());
    Transform& t = leaf.GetTransform();

    glm::mat4 world = pr.Matrix() * pm.Matrix() * pl.Matrix();
    ExpectVec(t.Position(), Vector3(world[3]));
    ExpectSameRotation(t.Rotation(), pr.Rotation() * pm.Rotation() * pl.Rotation());
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(t.LocalToWorldMatrix()[c][r], world[c][r], 1e-4f);

    // The directions are the world matrix's axes, normalised (the scale does not leak in).
    ExpectVec(t.Right(), glm::normalize(Vector3(world[0])));
    ExpectVec(t.Up(), glm::normalize(Vector3(world[1])));
    ExpectVec(t.Forward(), glm::normalize(Vector3(world[2])));
    ExpectVec(t.TransformPoint({1, -2, 3}), Vector3(world * glm::vec4(1, -2, 3, 1)));
    ExpectVec(t.TransformDirection({0, 0, 1}), t.Forward());
    ExpectVec(t.InverseTransformPoint(t.TransformPoint({4, 5, 6})), {4, 5, 6});

    // Setting world values keeps them under the parent chain.
    t.SetPosition({-3, 7, 2});
    ExpectVec(t.Position(), {-3, 7, 2});
    Quaternion wanted = Math::FromEuler({10, 250, 40});
    t.SetRotation(wanted);
    ExpectSameRotation(t.Rotation(), wanted);
    ExpectVec(t.Position(), {-3, 7, 2});
}

TEST(Transform, RightOfAYawedObjectAndReparenting) {
    Runtime runtime;
    SceneObject& a = runtime.CreateObject("A");
    a.GetTransform().SetRotation(Math::FromEuler({0, 90, 0}));
    ExpectVec(a.GetTransform().Right(), {0, 0, -1});
    ExpectVec(a.GetTransform().Forward(), {1, 0, 0});

    SceneObject& b = runtime.CreateObject("B");
    b.GetTransform().SetLocalPosition({0, 0, 1});
    b.GetTransform().SetParent(&a.GetTransform()); // keeps local values
    ExpectVec(b.GetTransform().LocalPosition(), {0, 0, 1});
    ExpectVec(b.GetTransform().Position(), {1, 0, 0});
    EXPECT_EQ(a.GetTransform().Find("B"), &b.GetTransform());
    b.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(a.GetTransform().Children().empty());
    ExpectVec(b.GetTransform().Position(), {0, 0, 1});
}
