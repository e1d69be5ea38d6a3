/*
 * Runs frames under a render system that prepares renderers without drawing, and checks which
 * blend shape changes cause uploads. The fixture replaces the base fixture's runtime with one that
 * has this system. The test then puts an enabled and a disabled renderer through the same weights
 * and compares their upload counts.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/SkinnedMeshRenderer.h"

namespace RenderTests {
namespace {

// The render system that only prepares renderers: what benchmarks of the CPU frame install.
class PreparationOnlyTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The base SetUp has already installed the full render system on its runtime, so this
        // starts from a new one.
        runtime = std::make_unique<Runtime>();
        RenderSystem::InstallPreparationOnly(*runtime, *device);
    }
};

TEST_F(PreparationOnlyTest, MorphsAreBlendedAndUploadedWhileNothingDraws) {
    Camera& camera = AddCamera({0, 0, -3}, {0, 0, 1});
    auto mesh = QuadMesh(0.5f, 0.5f);
    mesh->AddBlendShape({"Shift", std::vector<Vector3>(4, Vector3(1, 0, 0)), {}});
    auto& face = runtime->CreateObject("Face").AddComponent<SkinnedMeshRenderer>();
    face.SetMesh(mesh);
    face.SetMaterial(Unlit({1, 1, 1, 1}));
    auto& hidden = runtime->CreateObject("Hidden").AddComponent<SkinnedMeshRenderer>();
    hidden.SetMesh(mesh);
    hidden.SetEnabled(false);

    const float weights[] = {100, 100, 40, 0, 0, 75};
    // Running totals: a repeated weight adds nothing (the second 100, the second 0), but going
    // from 40 to 0 still costs one upload.
    const std::uint64_t uploads[] = {1, 1, 2, 3, 3, 4};
    for (std::size_t f = 0; f < std::size(weights); ++f) {
        face.SetBlendShapeWeight(0, weights[f]);
        hidden.SetBlendShapeWeight(0, weights[f]);
        RunFrames();
        EXPECT_EQ(face.MorphUploadCount(), uploads[f]) << "frame " << f;
    }
    EXPECT_EQ(hidden.MorphUploadCount(), 0u);
    EXPECT_EQ(RenderSystem::LastFrameDrawCalls(*runtime), 0u);
    EXPECT_FALSE(camera.TargetTexture()->IsCreated());

    // The full render system refuses to go on top of it.
    RenderSystem::Install(*runtime, *device);
    RunFrames();
    EXPECT_EQ(RenderSystem::LastFrameDrawCalls(*runtime), 0u);
    EXPECT_FALSE(camera.TargetTexture()->IsCreated());
}

} // namespace
} // namespace RenderTests
