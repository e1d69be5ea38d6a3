#include "ImportFixture.h"
#include "SkinnedGeometry.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

namespace VrmImportTests {
namespace {

using Engine::HumanBodyBones;

class Bounds : public ImportTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::filesystem::path Path() const { return std::string(GetParam()) == "Godette" ? GodettePath : SampleAvatarPath; }
};

// The camera frames the avatar from its renderers' world boxes: in the rest pose each box must
// hold every drawn vertex and be barely larger, so the top is the top of the head and the side
// edge the reach of the hands.
TEST_P(Bounds, SkinnedBoxesFitTheRestPose) {
    if (!std::filesystem::exists(Path())) GTEST_SKIP() << "fixture not found: " << Path();
    auto context = Load(Path());
    Engine::SceneObject* root = context->Root();
    ASSERT_NE(root, nullptr);
    context->ShowMeshes();

    float top = 0, side = 0, vertexTop = 0, vertexSide = 0;
    for (auto* r : root->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(false)) {
        SCOPED_TRACE(r->Owner().Name());
        const Engine::Bounds box = r->Bounds();
        const Engine::Bounds exact = WorldVertexBox(*r);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(box.Min()[axis], exact.Min()[axis] + 1e-3f) << "axis " << axis;
            EXPECT_GE(box.Max()[axis], exact.Max()[axis] - 1e-3f) << "axis " << axis;
            EXPECT_LT(box.Max()[axis] - exact.Max()[axis], 0.03f) << "axis " << axis;
            EXPECT_LT(exact.Min()[axis] - box.Min()[axis], 0.03f) << "axis " << axis;
        }
        top = std::max(top, box.center.y + box.extents.y);
        side = std::max({side, std::abs(box.center.x - box.extents.x), box.center.x + box.extents.x});
        vertexTop = std::max(vertexTop, exact.Max().y);
        vertexSide = std::max({vertexSide, std::abs(exact.Min().x), exact.Max().x});
    }
    auto* animator = root->GetComponent<Engine::Animator>();
    const Engine::Vector3 head = animator->GetBoneTransform(HumanBodyBones::Head)->Position();
    const Engine::Vector3 leftHand = animator->GetBoneTransform(HumanBodyBones::LeftHand)->Position();
    EXPECT_NEAR(top, vertexTop, 0.03f);
    EXPECT_GT(top, head.y + 0.05f);
    EXPECT_LT(top, head.y + 0.6f); // Godette's head is large
    EXPECT_NEAR(side, vertexSide, 0.03f);
    EXPECT_GT(side, std::abs(leftHand.x)); // the fingers reach past the wrist
    EXPECT_LT(side, std::abs(leftHand.x) + 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Files, Bounds, ::testing::Values("Godette", "SampleAvatar"),
                         [](const auto& testInfo) { return std::string(testInfo.param); });

} // namespace
} // namespace VrmImportTests
