/*
 * Draws skinned and morphed meshes and checks them both in the picture and through the renderer's
 * reported bounds. The fixture builds a bar bound to a single bone and a renderer with its bones;
 * a test then moves a bone or changes a blend shape weight, runs frames and samples the points
 * where the mesh should and should not be. A picture holds the state of the last frames run, so
 * each change needs RunFrames and a new Read before it can be checked.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/SkinnedMeshRenderer.h"

namespace RenderTests {
namespace {

class SkinningTest : public RenderTest {
protected:
    // A thin vertical bar from y = 0 to 1, every vertex on bone `bone` of `boneCount`.
    std::shared_ptr<Mesh> Bar(std::uint16_t bone, std::size_t boneCount) {
        auto mesh = std::make_shared<Mesh>();
        mesh->SetPositions({{-0.05f, 0, 0}, {0.05f, 0, 0}, {0.05f, 1, 0}, {-0.05f, 1, 0}});
        const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->AddSubMesh(indices);
        // Only the first influence has weight; the other three name bone 0 with weight 0 and add
        // nothing. The 16-bit indices leave room for bones above 255.
        mesh->SetBoneWeights(std::vector<glm::u16vec4>(4, glm::u16vec4(bone, 0, 0, 0)),
                             std::vector<Vector4>(4, Vector4(1, 0, 0, 0)));
        // With identity bind poses a bone at the origin leaves the vertices where they are, so any
        // movement seen comes from the bone's transform alone.
        mesh->SetBindPoses(std::vector<Matrix4>(boneCount, Matrix4(1.0f)));
        return mesh;
    }

    SkinnedMeshRenderer& AddSkin(std::shared_ptr<Mesh> mesh, std::size_t boneCount) {
        // The renderer's own transform must not move weighted vertices.
        SceneObject& o = runtime->CreateObject("Skin");
        // The view is about 1.73 wide to each side at z = 0, so a bar wrongly moved by 5 would
        // leave the picture and fail the tests.
        o.GetTransform().SetPosition({5, 0, 0});
        auto& skin = o.AddComponent<SkinnedMeshRenderer>();
        skin.SetMesh(std::move(mesh));
        auto material = Unlit({1, 1, 1, 1});
        material->SetCullMode(CullMode::Off);
        skin.SetMaterial(material);
        std::vector<Ref<SceneObject>> bones;
        for (std::size_t i = 0; i < boneCount; ++i) bones.emplace_back(runtime->CreateObject("Bone"));
        skin.SetBones(bones);
        // front() needs at least one bone, so boneCount must not be 0.
        skin.SetRootBone(bones.front());
        return skin;
    }

    // Camera 3 in front, 60 degrees: a world point (x, y) at z = 0 lands at these fractions.
    static std::pair<float, float> Project(float x, float y) {
        // The span is about 3.46 units. The point (0, 0.75) lands at (0.5, 0.28): y is subtracted
        // because picture rows count downwards while world y points up.
        float span = 2 * 3 * std::tan(30 * Math::Deg2Rad);
        return {0.5f + x / span, 0.5f - y / span};
    }
};

TEST_F(SkinningTest, RotatingTheBoneMovesVerticesAndBounds) {
    Camera& camera = AddCamera({0, 0, -3}, {0, 0, 1}, 64, 64, {0, 0, 0, 1});
    SkinnedMeshRenderer& skin = AddSkin(Bar(0, 1), 1);
    RunFrames();
    // The first point lies on the upright bar, the second where the bar will lie after the quarter
    // turn, so the two swap colours.
    auto [ux, uy] = Project(0, 0.75f);
    auto [lx, ly] = Project(-0.75f, 0);
    Picture p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(ux, uy), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(p.AtFraction(lx, ly), {0, 0, 0, 255}));
    Bounds b = skin.Bounds();
    EXPECT_NEAR(b.center.y, 0.5f, 1e-5f);
    EXPECT_NEAR(b.extents.y, 0.5f, 1e-5f);
    EXPECT_NEAR(b.center.x, 0.0f, 1e-5f);

    // +90 degrees about Z turns +Y into -X.
    skin.Bones()[0]->GetTransform().SetRotation(Math::FromEuler({0, 0, 90}));
    RunFrames();
    p = Read(camera);
    EXPECT_TRUE(Near(p.AtFraction(ux, uy), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(p.AtFraction(lx, ly), {255, 255, 255, 255}));
    b = skin.Bounds();
    EXPECT_NEAR(b.center.x, -0.5f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(b.center.y, 0.0f, 1e-5f);
}

TEST_F(SkinningTest, BonesPastTheFirstPaletteRowDrive) {
    constexpr std::size_t count = 300; // the palette holds 256 bones a row
    Camera& camera = AddCamera({0, 0, -3}, {0, 0, 1}, 64, 64, {0, 0, 0, 1});
    SkinnedMeshRenderer& skin = AddSkin(Bar(299, count), count);
    // Bone 299 sits at column 43 of the second row. If the row were lost, the bar would follow
    // bone 43, which stays at the origin, and the point at x = 0 would be white.
    skin.Bones()[299]->GetTransform().SetPosition({-1, 0, 0});
    RunFrames();
    Picture p = Read(camera);
    auto [x, y] = Project(-1, 0.5f);
    EXPECT_TRUE(Near(p.AtFraction(x, y), {255, 255, 255, 255}));
    auto [cx, cy] = Project(0, 0.5f);
    EXPECT_TRUE(Near(p.AtFraction(cx, cy), {0, 0, 0, 255}));
    EXPECT_NEAR(skin.Bounds().center.x, -1.0f, 1e-5f);
}

TEST_F(SkinningTest, BlendShapeWeightsMoveVerticesAndUploadOnlyWhenChanged) {
    Camera& camera = AddCamera({0, 0, -3}, {0, 0, 1}, 64, 64, {0, 0, 0, 1});
    auto mesh = QuadMesh(0.5f, 0.5f);
    // The shape shifts all four vertices by 1 along x, and a weight of 100 applies it in full.
    mesh->AddBlendShape({"Shift", std::vector<Vector3>(4, Vector3(1, 0, 0)), {}});
    SceneObject& o = runtime->CreateObject("Face");
    auto& face = o.AddComponent<SkinnedMeshRenderer>();
    face.SetMesh(mesh);
    face.SetMaterial(Unlit({1, 1, 1, 1}));
    ASSERT_EQ(face.BlendShapeCount(), 1);

    auto whiteAt = [&](float x) {
        auto [fx, fy] = Project(x, 0);
        return Read(camera).AtFraction(fx, fy).r > 200;
    };
    RunFrames();
    EXPECT_TRUE(whiteAt(0));
    EXPECT_FALSE(whiteAt(1));
    // With all weights at zero there is nothing to upload, even on the first frame drawn.
    EXPECT_EQ(face.MorphUploadCount(), 0u);

    face.SetBlendShapeWeight(0, 100);
    RunFrames();
    EXPECT_FALSE(whiteAt(0));
    EXPECT_TRUE(whiteAt(1));
    EXPECT_EQ(face.MorphUploadCount(), 1u);

    RunFrames(3);
    // Setting the weight it already has must not count as a change, nor may idle frames upload
    // again.
    face.SetBlendShapeWeight(0, 100);
    face.SetBlendShapeWeight(7, 100); // no such shape: ignored
    RunFrames();
    EXPECT_EQ(face.MorphUploadCount(), 1u);
    EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(0), 100);

    face.SetBlendShapeWeight(0, 50);
    RunFrames();
    EXPECT_TRUE(whiteAt(0.5f));
    // At weight 50 the quad spans x from 0.25 to 0.75. The point -0.2 was covered by the unshifted
    // quad, so it must now be black.
    EXPECT_FALSE(whiteAt(-0.2f));
    EXPECT_EQ(face.MorphUploadCount(), 2u);

    // Set and set back within a frame: the buffer already holds these weights.
    face.SetBlendShapeWeight(0, 10);
    face.SetBlendShapeWeight(0, 50);
    RunFrames();
    EXPECT_EQ(face.MorphUploadCount(), 2u);
}

} // namespace
} // namespace RenderTests
