// VRM 1.0 node constraints: rotation, roll and aim, each with its weight, every frame.

#include "Vrm/NodeConstraints.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Math.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace VrmImportTests {
namespace {

using Engine::Quaternion;
using Engine::Vector3;
using Kind = Vrm::NodeConstraints::Kind;

Quaternion AxisAngle(Vector3 axis, float degrees) { return glm::angleAxis(glm::radians(degrees), axis); }

float AngleBetween(const Quaternion& a, const Quaternion& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST(NodeConstraints, EachKindFollowsItsSourceByItsWeight) {
    const Vector3 X{1, 0, 0}, Y{0, 1, 0};
    // The source turns 60 degrees about Y and 30 about X (a twist and a swing).
    const Quaternion turn = AxisAngle(Y, 60.0f) * AxisAngle(X, 30.0f);
    struct Case {
        const char* what;
        Kind kind;
        Vector3 axis;
        float weight;
        Quaternion expected; // the destination's local rotation, its rest being a 90 degree turn about Z
    };
    const Quaternion rest = AxisAngle({0, 0, 1}, 90.0f);
    const Case cases[] = {
        {"rotation copies the source's turn", Kind::Rotation, X, 1.0f, rest * turn},
        {"rotation at half weight turns half way", Kind::Rotation, X, 0.5f,
         Engine::Math::Slerp(rest, rest * turn, 0.5f)},
        // Seen from the destination's rest frame the source's Y is the destination's X.
        {"roll takes only the twist about its axis", Kind::Roll, X, 1.0f, rest * AxisAngle(X, 60.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Runtime runtime;
        auto& root = runtime.CreateObject("root");
        auto& source = runtime.CreateObject("source", &root);
        auto& destination = runtime.CreateObject("destination", &root);
        destination.GetTransform().SetLocalRotation(rest);
        auto& constraints = root.AddComponent<Vrm::NodeConstraints>();
        constraints.SetConstraints({{c.kind, destination, source, c.axis, c.weight}});

        source.GetTransform().SetLocalRotation(turn);
        runtime.RunFrame(1.0f / 30);
        EXPECT_LT(AngleBetween(destination.GetTransform().LocalRotation(), c.expected),
                  0.25f); // degrees; acos is coarse near 1

        // Every frame: the source back at rest brings the destination back too.
        source.GetTransform().SetLocalRotation(Engine::IdentityQuaternion());
        runtime.RunFrame(1.0f / 30);
        EXPECT_LT(AngleBetween(destination.GetTransform().LocalRotation(), rest), 0.25f);
    }
}

TEST(NodeConstraints, AimTurnsTheAxisTowardTheSource) {
    Engine::Runtime runtime;
    auto& root = runtime.CreateObject("root");
    auto& source = runtime.CreateObject("source", &root);
    auto& destination = runtime.CreateObject("destination", &root);
    destination.GetTransform().SetLocalPosition({0, 1, 0});
    auto& constraints = root.AddComponent<Vrm::NodeConstraints>();
    constraints.SetConstraints({{Kind::Aim, destination, source, {0, 0, 1}, 1.0f}});

    for (const Vector3 target : {Vector3(1, 1, 0), Vector3(0, 2, 1), Vector3(-1, 0, -1)}) {
        source.GetTransform().SetLocalPosition(target);
        runtime.RunFrame(1.0f / 30);
        const Vector3 forward = destination.GetTransform().Rotation() * Vector3(0, 0, 1);
        EXPECT_GT(glm::dot(forward, glm::normalize(target - Vector3(0, 1, 0))), 0.9999f);
    }
}

} // namespace
} // namespace VrmImportTests
