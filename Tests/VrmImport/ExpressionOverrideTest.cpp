// VRM 1.0 expression rules in the blend shape proxy: clamping, binary expressions and the
// override of the procedural categories (blink, gaze, mouth) by the expressions that show.

#include "Vrm/BlendShapeProxy.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

namespace VrmImportTests {
namespace {

using Vrm::BlendShapePreset;
using Group = Vrm::BlendShapeProxy::Group;
using Override = Vrm::BlendShapeProxy::Override;

// Shapes: 0 happy, 1 blink, 2 aa, 3 lookUp, 4 sad; one group per shape.
class ExpressionOverrides : public ::testing::Test {
protected:
    // Five named shapes on one triangle, added in the order of the indices the tests use. They
    // carry no deltas, since only the weights on the renderer are read, never a deformed mesh.
    void SetUp() override {
        mesh = std::make_shared<Engine::Mesh>();
        mesh->SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        const std::uint32_t triangle[] = {0, 1, 2};
        mesh->AddSubMesh(triangle);
        for (const char* name : {"happy", "blink", "aa", "lookUp", "sad"}) mesh->AddBlendShape({name, {}, {}});
        renderer = &runtime.CreateObject("face").AddComponent<Engine::SkinnedMeshRenderer>();
        renderer->SetMesh(mesh);
        proxy = &runtime.CreateObject("root").AddComponent<Vrm::BlendShapeProxy>();
    }

    // Binds the group to a single shape at 100, so a value of 1 shows in full. The override fields
    // are not set here; a test sets them on the returned copy before handing it to SetGroups.
    Group Expression(const char* name, BlendShapePreset preset, int shape, bool binary = false) {
        Group g{name, preset, binary, {{{renderer}, shape, 100.0f}}, {}};
        return g;
    }
    // The renderer's weight divided by 100, which puts it on the same 0..1 scale as the values
    // set.
    float Weight(int shape) const { return renderer->GetBlendShapeWeight(shape) / 100.0f; }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::Mesh> mesh;
    // Both pointers refer to components on objects of `runtime`, so they are good only as long as
    // it lives.
    Engine::SkinnedMeshRenderer* renderer = nullptr;
    Vrm::BlendShapeProxy* proxy = nullptr;
};

TEST_F(ExpressionOverrides, ProceduralExpressionsGiveWayAsTheShowingOnesSay) {
    struct Case {
        const char* what;
        Override happyBlink, happyMouth, happyLookAt;
        bool blinkBinary;
        // Passed on as they stand, out-of-range ones included. Sad has no expected weight below;
        // it matters only through its effect on the blink.
        float happy, sad, blink, aa, lookUp; // values set
        float wHappy, wBlink, wAa, wLookUp;  // weights applied
    };
    const Override N = Override::None, K = Override::Block, B = Override::Blend;
    // With Blend, the weights of the showing expressions are summed and the category keeps the
    // rest. Happy at 0.25 leaves 0.75, so aa at 0.8 shows 0.6 and lookUp at 0.4 shows 0.3. Happy
    // at 0.5 with sad at 0.25 leaves 0.25; multiplying the remainders would give 0.375 instead, so
    // that row tells the two apart. The binary blink is held back by a mere 0.1 and drops to 0,
    // not to 0.9.
    const Case cases[] = {
        {"no override", N, N, N, false, 1, 0, 1, 1, 1, 1, 1, 1, 1},
        {"block keeps the blinker from closing the eyes", K, N, N, false, 1, 0, 1, 1, 1, 1, 0, 1, 1},
        {"block acts at any weight above zero", K, N, N, false, 0.1f, 0, 1, 0, 0, 0.1f, 0, 0, 0},
        {"block does nothing while the blocker is 0", K, N, N, false, 0, 0, 0.8f, 0, 0, 0, 0.8f, 0, 0},
        {"blend scales by what is left", B, B, B, false, 0.25f, 0, 1, 0.8f, 0.4f, 0.25f, 0.75f, 0.6f, 0.3f},
        {"blend of a full expression hides the category", B, N, N, false, 1, 0, 1, 1, 0, 1, 0, 1, 0},
        {"blends add up over the showing expressions", B, N, N, false, 0.5f, 0.25f, 1, 0, 0, 0.5f, 0.25f, 0, 0},
        {"a binary target held back at all shows nothing", B, N, N, true, 0.1f, 0, 1, 0, 0, 0.1f, 0, 0, 0},
        {"a binary target snaps when free", N, N, N, true, 1, 0, 0.7f, 0, 0, 1, 1, 0, 0},
        {"values are clamped to 0..1", N, N, N, false, 1.5f, 0, -0.5f, 2, 0, 1, 0, 1, 0},
        {"mouth and gaze each follow their own override", N, K, B, false, 0.5f, 0, 1, 1, 1, 0.5f, 1, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int shape = 0; shape < 5; ++shape) renderer->SetBlendShapeWeight(shape, 0.0f); // a fresh face
        std::vector<Group> groups;
        Group happy = Expression("happy", BlendShapePreset::Joy, 0);
        happy.overrideBlink = c.happyBlink;
        happy.overrideMouth = c.happyMouth;
        happy.overrideLookAt = c.happyLookAt;
        groups.push_back(happy);
        groups.push_back(Expression("blink", BlendShapePreset::Blink, 1, c.blinkBinary));
        groups.push_back(Expression("aa", BlendShapePreset::A, 2));
        groups.push_back(Expression("lookUp", BlendShapePreset::LookUp, 3));
        Group sad = Expression("sad", BlendShapePreset::Sorrow, 4);
        // The same in each case, but without effect while sad is 0, which it is in all rows but
        // the one that adds two blends.
        sad.overrideBlink = Override::Blend;
        groups.push_back(sad);
        // One proxy serves all the cases. Each of the five values is set again below, so none from
        // the previous case is left when the weights are checked.
        proxy->SetGroups(std::move(groups), Vrm::BlendShapeProxy::Rules::Vrm1);

        // The blinker writes first, the emotion after: the override holds whatever the order.
        proxy->ImmediatelySetValue(BlendShapePreset::Blink, c.blink);
        proxy->ImmediatelySetValue(BlendShapePreset::A, c.aa);
        proxy->ImmediatelySetValue(BlendShapePreset::LookUp, c.lookUp);
        proxy->ImmediatelySetValue(BlendShapePreset::Sorrow, c.sad);
        proxy->ImmediatelySetValue(BlendShapePreset::Joy, c.happy);
        // A tolerance, because scaled weights are products of floats that also pass through the
        // 0..100 range.
        EXPECT_NEAR(Weight(0), c.wHappy, 1e-5f);
        EXPECT_NEAR(Weight(1), c.wBlink, 1e-5f);
        EXPECT_NEAR(Weight(2), c.wAa, 1e-5f);
        EXPECT_NEAR(Weight(3), c.wLookUp, 1e-5f);
        // The read-back is what was set, as for VRM 0.x.
        EXPECT_EQ(proxy->GetValue(BlendShapePreset::Blink), c.blink);
        // Exact, and unclamped: happy set to 1.5 reads back as 1.5 although its weight is 1.
        EXPECT_EQ(proxy->GetValue(BlendShapePreset::Joy), c.happy);
    }
}

// Here the blocker is set before the blink, the reverse of the table test. The blink's value must
// be kept while its weight is 0, as the last step sets only Joy and still expects the blink at 1.
TEST_F(ExpressionOverrides, ReleasingTheOverridingExpressionGivesTheCategoryBack) {
    std::vector<Group> groups;
    Group happy = Expression("happy", BlendShapePreset::Joy, 0);
    happy.overrideBlink = Override::Block;
    groups.push_back(happy);
    groups.push_back(Expression("blink", BlendShapePreset::Blink, 1));
    proxy->SetGroups(std::move(groups), Vrm::BlendShapeProxy::Rules::Vrm1);

    proxy->ImmediatelySetValue(BlendShapePreset::Joy, 1.0f);
    proxy->ImmediatelySetValue(BlendShapePreset::Blink, 1.0f);
    EXPECT_FLOAT_EQ(Weight(1), 0.0f);
    proxy->ImmediatelySetValue(BlendShapePreset::Joy, 0.0f); // the blink set earlier shows now
    EXPECT_FLOAT_EQ(Weight(1), 1.0f);
}

} // namespace
} // namespace VrmImportTests
