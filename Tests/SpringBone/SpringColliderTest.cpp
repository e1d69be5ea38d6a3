#include "SpringRig.h"

#include <gtest/gtest.h>

using namespace SpringTests;

namespace {

const Vector3 SphereCentre{0.0f, 1.35f, 0.02f};
constexpr float SphereRadius = 0.08f;
constexpr float HitRadius = 0.02f;

// The closest any tail comes to the sphere's centre while the chain falls onto it and settles.
float ClosestApproach(SpringRig& rig) {
    float closest = 1e9f;
    for (int frame = 0; frame < 120; ++frame) {
        rig.runtime.RunFrame(1.0f / 30);
        for (std::size_t i = 0; i < rig.spring->JointCount(); ++i)
            closest = std::min(closest, glm::length(rig.spring->TailPosition(i) - SphereCentre));
    }
    return closest;
}

RigOptions Hanging() { return {.bones = 3, .stiffness = 0.3f, .gravity = 2.0f, .hitRadius = HitRadius}; }

} // namespace

struct ColliderCase {
    const char* name;
    Vector3 bodyScale;
    Vector3 bodyEuler;
    Vector3 offset; // puts the sphere at SphereCentre for the body placed at (0, 1.2, 0)
    float radius;   // SphereRadius in the body's scale
    friend void PrintTo(const ColliderCase& c, std::ostream* os) { *os << c.name; }
};

class SpringCollider : public ::testing::TestWithParam<ColliderCase> {};

TEST_P(SpringCollider, TailsStayOutsideTheSphere) {
    const ColliderCase c = GetParam();
    SpringRig rig(Hanging());
    auto& body = rig.runtime.CreateObject("Body", rig.avatar);
    body.GetTransform().SetLocalPosition({0.0f, 1.2f, 0.0f});
    body.GetTransform().SetLocalScale(c.bodyScale);
    body.GetTransform().SetLocalRotation(Engine::Math::FromEuler(c.bodyEuler));
    auto& group = body.AddComponent<Vrm::VRMSpringBoneColliderGroup>();
    group.colliders.push_back({c.offset, c.radius});
    ASSERT_LT(glm::length(body.GetTransform().TransformPoint(c.offset) - SphereCentre), 1e-5f);
    rig.spring->colliderGroups.emplace_back(&group);

    // Tails are kept out of radius + hit radius, up to the slack that re-applying the length
    // constraint after the push leaves: a few millimetres in the fall, less once resting on it.
    EXPECT_GT(ClosestApproach(rig), SphereRadius + HitRadius - 0.005f);
    for (std::size_t i = 0; i < rig.spring->JointCount(); ++i)
        EXPECT_GT(glm::length(rig.spring->TailPosition(i) - SphereCentre), SphereRadius + HitRadius - 0.001f);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, SpringCollider,
    ::testing::Values(ColliderCase{"Plain", {1, 1, 1}, {0, 0, 0}, {0.0f, 0.15f, 0.02f}, 0.08f},
                      ColliderCase{"ScaledBody", {2, 2, 2}, {0, 0, 0}, {0.0f, 0.075f, 0.01f}, 0.04f},
                      ColliderCase{"TurnedBody", {1, 1, 1}, {0, 180, 0}, {0.0f, 0.15f, -0.02f}, 0.08f}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SpringCollider, WithoutTheColliderTheChainFallsThroughTheSphere) {
    SpringRig rig(Hanging());
    EXPECT_LT(ClosestApproach(rig), SphereRadius + HitRadius - 0.03f);
}
