/*
 * Loads whole avatar files and checks the scene objects that come out: names, humanoid bones,
 * orientation, renderers, spring bones and blend shapes. The fixture parses the same file a second
 * time on its own, and most expected counts and values are taken from that document rather than
 * written down here. Each test gets a fresh load, once per file in the list at the end. A file
 * that is not there skips its tests.
 */
#include "ImportFixture.h"
#include "SkinnedGeometry.h"

#include "Vrm/BlendShapeProxy.h"
#include "Vrm/Parse/ParseGlb.h"
#include "Vrm/SpringBone/VRMSpringBone.h"
#include "Vrm/SpringBone/VRMSpringBoneColliderGroup.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/MeshRenderer.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <array>

namespace VrmImportTests {
namespace {

using Engine::HumanBodyBones;

// The label serves both as the test's name suffix and as the printed form of the parameter.
struct AvatarFile {
    const char* label;
    std::filesystem::path path;
};

// GoogleTest prints parameters through this operator; without it a failure would show the struct
// in a less readable form.
std::ostream& operator<<(std::ostream& os, const AvatarFile& f) { return os << f.label; }

class AvatarStructure : public ImportTest, public ::testing::WithParamInterface<AvatarFile> {
protected:
    // The skip comes before the base set-up, so runtime is still null then, and TearDown relies on
    // that. A skip or a failed ASSERT in here keeps the test body from running, so bodies can use
    // root unchecked.
    void SetUp() override {
        if (!std::filesystem::exists(GetParam().path)) GTEST_SKIP() << "fixture not found: " << GetParam().path;
        ImportTest::SetUp();
        document = Vrm::ParseGlb(ReadFile(GetParam().path));
        context = Load(GetParam().path);
        root = context->Root();
        ASSERT_NE(root, nullptr);
    }
    // Runs even after a skip. The context is released before the base fixture tears down, while
    // the runtime it was loaded into still exists.
    void TearDown() override {
        if (!runtime) return; // skipped before the runtime was made
        context.reset();
        ImportTest::TearDown();
    }

    // The expected side of the comparisons, parsed apart from the import that fills context.
    Vrm::VrmDocument document;
    std::unique_ptr<Vrm::ImporterContext> context;
    // Borrowed from context and not to be used once that is reset.
    Engine::SceneObject* root = nullptr;
};

TEST_P(AvatarStructure, RootCarriesTheHumanoidAtTheOrigin) {
    // A file without a title gets the fixed name "VRM".
    EXPECT_EQ(root->Name(), document.meta.title.empty() ? "VRM" : document.meta.title);
    EXPECT_EQ(root->GetTransform().Parent(), nullptr);
    EXPECT_EQ(root->GetTransform().Position(), Engine::Vector3(0.0f));
    EXPECT_TRUE(root->ActiveInHierarchy());

    auto* animator = root->GetComponent<Engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->IsHuman());
    for (HumanBodyBones bone :
         {HumanBodyBones::Hips, HumanBodyBones::Spine, HumanBodyBones::Neck, HumanBodyBones::Head})
        EXPECT_NE(animator->GetBoneTransform(bone), nullptr) << Engine::ToName(bone);
    // Each mapped bone is the object made for its node.
    for (std::size_t b = 0; b < Engine::HumanBoneCount; ++b) {
        // A negative node means the file leaves this bone unmapped. The check below goes both
        // ways: a mapped bone must have a transform and an unmapped one must not.
        const int node = document.humanoid.nodes[b];
        Engine::Transform* t = animator->GetBoneTransform(static_cast<HumanBodyBones>(b));
        EXPECT_EQ(t != nullptr, node >= 0) << Engine::ToName(static_cast<HumanBodyBones>(b));
        if (t && node >= 0) {
            const std::string& name = document.nodes[std::size_t(node)].name;
            // Unnamed nodes are named by index, so an unnamed node 7 is expected as "node7".
            EXPECT_EQ(t->Owner().Name(), name.empty() ? "node" + std::to_string(node) : name);
        }
    }
}

// Left on -X, face toward +Z, head above the hips: the engine's axes, not glTF's.
TEST_P(AvatarStructure, StandsFacingPlusZ) {
    auto* animator = root->GetComponent<Engine::Animator>();
    ASSERT_NE(animator, nullptr);
    // Dereferences the bone without a check, so the eyes are read only after LeftEye was found.
    auto at = [&](HumanBodyBones b) { return animator->GetBoneTransform(b)->Position(); };
    // The margin of 0.05 also rules out arms that sit almost on the centre line, where the sign
    // alone would say little.
    EXPECT_LT(at(HumanBodyBones::LeftUpperArm).x, -0.05f);
    EXPECT_GT(at(HumanBodyBones::RightUpperArm).x, 0.05f);
    EXPECT_GT(at(HumanBodyBones::Head).y, at(HumanBodyBones::Hips).y + 0.3f);
    if (animator->GetBoneTransform(HumanBodyBones::LeftEye)) {
        EXPECT_GT(at(HumanBodyBones::LeftEye).z, at(HumanBodyBones::Head).z);
        EXPECT_LT(at(HumanBodyBones::LeftEye).x, at(HumanBodyBones::RightEye).x);
    }
    // The mouth (what preset A moves) is below the head bone and in front of it.
    const auto mouth = VerticesMovedBy(*root, Vrm::BlendShapePreset::A);
    // With no moved vertex the centre would stay at the origin and the checks below would measure
    // nothing, so the test stops here.
    ASSERT_FALSE(mouth.empty());
    Engine::Vector3 centre(0.0f);
    // Dividing each point by the count gives the mean directly; with four points each one adds a
    // quarter of itself.
    for (const auto& p : mouth) centre += p / float(mouth.size());
    EXPECT_GT(centre.z, at(HumanBodyBones::Head).z + 0.03f);
    EXPECT_NEAR(centre.x, at(HumanBodyBones::Head).x, 0.02f);
    EXPECT_GT(centre.y, at(HumanBodyBones::Neck).y);
}

TEST_P(AvatarStructure, RenderersStayHiddenUntilShown) {
    // Collected once, so the very same renderers are looked at before and after ShowMeshes.
    auto renderers = root->GetComponentsInChildren<Engine::Renderer>(true);
    ASSERT_FALSE(renderers.empty());
    for (auto* r : renderers) EXPECT_FALSE(r->Enabled()) << r->Owner().Name();
    context->ShowMeshes();
    for (auto* r : renderers) EXPECT_TRUE(r->Enabled()) << r->Owner().Name();

    // One renderer per mesh node; skinned meshes get their skin's bones.
    std::size_t meshNodes = 0;
    // The comparison adds 1 or 0. Nodes are counted, not meshes, so two nodes that share a mesh
    // call for two renderers.
    for (const auto& n : document.nodes) meshNodes += n.mesh >= 0;
    EXPECT_EQ(renderers.size(), meshNodes);
    for (auto* r : root->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        // A skinned renderer may also hold a mesh without skin weights; the bone check is not
        // meant for those.
        if (!r->GetMesh()->IsSkinned()) continue;
        // Bones and bind poses are paired by index, so their counts have to agree.
        EXPECT_EQ(r->Bones().size(), r->GetMesh()->BindPoses().size());
        for (const auto& bone : r->Bones()) EXPECT_TRUE(bone) << r->Owner().Name();
    }
}

TEST_P(AvatarStructure, SecondaryChildHoldsOneSpringBonePerGroup) {
    Engine::Transform* secondary = root->GetTransform().Find("secondary");
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->Parent(), &root->GetTransform());
    auto springs = secondary->Owner().GetComponents<Vrm::VRMSpringBone>();
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(springs.size(), document.secondaryAnimation.boneGroups.size());
    for (std::size_t g = 0; g < springs.size(); ++g) {
        const auto& source = document.secondaryAnimation.boneGroups[g];
        EXPECT_EQ(springs[g]->comment, source.comment);
        // The VRM 0.x format itself spells the field "stiffiness".
        EXPECT_EQ(springs[g]->stiffnessForce, source.stiffiness);
        EXPECT_EQ(springs[g]->dragForce, source.dragForce);
        EXPECT_EQ(springs[g]->hitRadius, source.hitRadius);
        EXPECT_EQ(springs[g]->rootBones.size(), source.bones.size());
        // Root bones count as joints and their descendants may add more: two roots give at least
        // 2.
        EXPECT_GE(springs[g]->JointCount(), source.bones.size());
    }
    std::size_t groups = 0;
    // Only collider groups tied to a node are expected as components; a negative node is not
    // counted.
    for (const auto& g : document.secondaryAnimation.colliderGroups) groups += g.node >= 0;
    EXPECT_EQ(root->GetComponentsInChildren<Vrm::VRMSpringBoneColliderGroup>(true).size(), groups);
}

// The 13 presets the stage drives read back exactly what was set, out-of-range values included.
TEST_P(AvatarStructure, BlendShapeProxyReadsBackEveryPreset) {
    auto* proxy = root->GetComponent<Vrm::BlendShapeProxy>();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GroupCount(), document.blendShapeGroups.size());
    using P = Vrm::BlendShapePreset;
    // 0.51 and 0.49 lie on either side of one half, so a preset that snaps when drawn would show
    // if its snapped value were read back.
    const std::array<std::pair<P, float>, 13> table{{{P::Neutral, 1.0f},
                                                     {P::A, 0.7f},
                                                     {P::I, 0.4f},
                                                     {P::U, 0.0f},
                                                     {P::E, 0.51f},
                                                     {P::O, 0.49f},
                                                     {P::Blink, 1.0f},
                                                     {P::Blink_L, -1.0f},
                                                     {P::Blink_R, 3.0f},
                                                     {P::Joy, 0.6f},
                                                     {P::Angry, 1.2f},
                                                     {P::Sorrow, 0.25f},
                                                     {P::Fun, -0.2f}}};
    for (const auto& [preset, value] : table) EXPECT_EQ(proxy->GetValue(preset), 0.0f) << Vrm::ToString(preset);
    // Setting them all before reading any back also catches a preset that overwrites another one's
    // value.
    for (const auto& [preset, value] : table) proxy->ImmediatelySetValue(preset, value);
    for (const auto& [preset, value] : table) EXPECT_EQ(proxy->GetValue(preset), value) << Vrm::ToString(preset);
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, AvatarStructure,
                         ::testing::Values(AvatarFile{"Godette", GodettePath},
                                           AvatarFile{"SampleAvatar", SampleAvatarPath}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace
} // namespace VrmImportTests
