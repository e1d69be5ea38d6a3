/*
 * Checks how blend shape values turn into morph weights on renderers and into material properties,
 * on a small scene built in code rather than loaded. Each test hands its groups to the proxy with
 * SetGroups, sets values, and then reads the renderers and the material as well as the proxy's own
 * values. The two can differ: what is read back is the value set, while what is drawn is the
 * combined or snapped result.
 */
#include "Vrm/BlendShapeProxy.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

namespace VrmImportTests {
namespace {

using Vrm::BlendShapePreset;
using Group = Vrm::BlendShapeProxy::Group;

// Two renderers drawing one mesh with three shapes, one material; groups bind them.
class Proxy : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = std::make_shared<Engine::Mesh>();
        mesh->SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        const std::uint32_t triangle[] = {0, 1, 2};
        mesh->AddSubMesh(triangle);
        // The shapes carry no vertex offsets, since the tests look only at weights and never at a
        // deformed mesh.
        for (const char* name : {"a", "b", "c"}) mesh->AddBlendShape({name, {}, {}});
        // Taken by reference to the pointer, so that the loop fills the fixture's array.
        for (auto*& r : renderers) {
            r = &runtime.CreateObject("mesh").AddComponent<Engine::SkinnedMeshRenderer>();
            r->SetMesh(mesh);
        }
        material = std::make_shared<Engine::Material>();
        material->SetName("Face");
        // The material test repeats this colour as its base, so the two must change together.
        material->SetColor("_Color", {0.2f, 0.4f, 0.6f, 1.0f});
        proxy = &runtime.CreateObject("root").AddComponent<Vrm::BlendShapeProxy>();
    }

    // Binds both renderers at once. The weight is what a value of 1 gives, so value 0.5 with
    // weight 100 sets 50.
    Vrm::BlendShapeProxy::MorphBind Morph(int index, float weight) {
        return {{renderers[0], renderers[1]}, index, weight};
    }
    Vrm::BlendShapeProxy::MaterialBind Value(const char* property, Engine::Vector4 target) {
        return {material, property, target};
    }

    // Owns the objects behind the raw pointers below; declared first, it is destroyed last.
    Engine::Runtime runtime;
    std::shared_ptr<Engine::Mesh> mesh;
    std::array<Engine::SkinnedMeshRenderer*, 2> renderers{};
    std::shared_ptr<Engine::Material> material;
    Vrm::BlendShapeProxy* proxy = nullptr;
};

TEST_F(Proxy, MorphWeightsAddUpOverGroupsOnEveryInstance) {
    std::vector<Group> groups(3);
    // Shape 1 is shared: A brings up to 40 and the next group, O, up to 50.
    groups[0] = {"A", BlendShapePreset::A, false, {Morph(0, 100), Morph(1, 40)}, {}};
    groups[1] = {"O", BlendShapePreset::O, false, {Morph(1, 50)}, {}};
    groups[2] = {"Smile", BlendShapePreset::Unknown, false, {Morph(2, 100)}, {}};
    proxy->SetGroups(std::move(groups));

    // Three input values, then the weights expected on shapes 0 to 2. For a = 0.5 and o = 1, shape
    // 0 gets 100 * 0.5 = 50 and shape 1 gets 40 * 0.5 + 50 = 70. For a = 1.5 and o = -0.2, shape 1
    // gets 60 - 10 = 50.
    struct Case {
        float a, o, smile;
        float w0, w1, w2;
    };
    // Not clamped on the way in or out.
    const Case cases[] = {{0, 0, 0, 0, 0, 0},         {1, 0, 0, 100, 40, 0},        {0.5f, 1, 0, 50, 70, 0},
                          {1, 1, 0.25f, 100, 90, 25}, {1.5f, -0.2f, 0, 150, 50, 0}, {0, 0, 0, 0, 0, 0}};
    // The cases run on one proxy without a reset. The last returns to zero, which would fail if
    // weights piled up from one setting to the next.
    for (const Case& c : cases) {
        proxy->ImmediatelySetValue(BlendShapePreset::A, c.a);
        proxy->ImmediatelySetValue(BlendShapePreset::O, c.o);
        proxy->ImmediatelySetValue("smile", c.smile); // custom groups by name, any case
        for (auto* r : renderers) {
            EXPECT_FLOAT_EQ(r->GetBlendShapeWeight(0), c.w0) << c.a << " " << c.o;
            EXPECT_FLOAT_EQ(r->GetBlendShapeWeight(1), c.w1) << c.a << " " << c.o;
            EXPECT_FLOAT_EQ(r->GetBlendShapeWeight(2), c.w2) << c.smile;
        }
        EXPECT_EQ(proxy->GetValue(BlendShapePreset::A), c.a);
        EXPECT_EQ(proxy->GetValue("Smile"), c.smile);
        EXPECT_EQ(proxy->GetValue("a"), c.a); // a preset's group by its name reads the preset
    }
    EXPECT_EQ(proxy->GetValue("nothing"), 0.0f);
    proxy->ImmediatelySetValue("nothing", 1.0f); // no such group: no effect
    // Still 0 from the last case, so the unknown name has not moved the custom group's shape.
    EXPECT_FLOAT_EQ(renderers[0]->GetBlendShapeWeight(2), 0.0f);
}

TEST_F(Proxy, BinaryGroupsSnapAtOneHalf) {
    std::vector<Group> groups(1);
    // The true marks the group as binary.
    groups[0] = {"Blink", BlendShapePreset::Blink, true, {Morph(0, 100)}, {}};
    proxy->SetGroups(std::move(groups));
    // One half itself counts as on and 0.49 as off. A value of 2 gives 100 and not 200, and -1
    // gives 0.
    const std::pair<float, float> cases[] = {{0.3f, 0}, {0.5f, 100}, {0.49f, 0}, {2, 100}, {-1, 0}};
    for (auto [value, weight] : cases) {
        proxy->ImmediatelySetValue(BlendShapePreset::Blink, value);
        EXPECT_FLOAT_EQ(renderers[0]->GetBlendShapeWeight(0), weight) << value;
        EXPECT_EQ(proxy->GetValue(BlendShapePreset::Blink), value); // read-back is what was set
    }
}

// Each group moves the property from the loaded value toward its target; deltas add.
TEST_F(Proxy, MaterialValuesBlendFromTheLoadedValue) {
    const Engine::Vector4 base{0.2f, 0.4f, 0.6f, 1.0f};
    std::vector<Group> groups(2);
    groups[0] = {"Angry", BlendShapePreset::Angry, false, {}, {Value("_Color", {1, 0, 0, 1})}};
    groups[1] = {"Sorrow",
                 BlendShapePreset::Sorrow,
                 false,
                 {},
                 {Value("_Color", {0, 0, 1, 1}), Value("_MainTex_ST_S", {2, 9, 0.5f, 9})}};
    proxy->SetGroups(std::move(groups));

    proxy->ImmediatelySetValue(BlendShapePreset::Angry, 0.5f);
    // Half way from the base to the target: (0.6, 0.2, 0.3, 1).
    const Engine::Vector4 angry = base + (Engine::Vector4(1, 0, 0, 1) - base) * 0.5f;
    EXPECT_EQ(material->GetColor("_Color"), angry);
    proxy->ImmediatelySetValue(BlendShapePreset::Sorrow, 1.0f);
    // Sorrow adds its own distance from the base, (-0.2, -0.4, 0.4, 0), not from the colour Angry
    // left. The sum is (0.4, -0.2, 0.7, 1), with green below zero and not clamped.
    EXPECT_EQ(material->GetColor("_Color"), angry + (Engine::Vector4(0, 0, 1, 1) - base));
    // Only the horizontal pair of the texture transform moves.
    EXPECT_EQ(material->GetColor("_MainTex_ST"), Engine::Vector4(2, 1, 0.5f, 0));
    // With both groups back at zero, the loaded values have to return, whatever was blended in
    // between.
    proxy->ImmediatelySetValue(BlendShapePreset::Angry, 0.0f);
    proxy->ImmediatelySetValue(BlendShapePreset::Sorrow, 0.0f);
    EXPECT_EQ(material->GetColor("_Color"), base);
    EXPECT_EQ(material->GetColor("_MainTex_ST"), Engine::Vector4(1, 1, 0, 0));
}

// Presets without a group still read back; renderers and materials that are gone are skipped.
TEST_F(Proxy, SurvivesMissingTargets) {
    std::vector<Group> groups(1);
    groups[0] = {"A", BlendShapePreset::A, false, {Morph(0, 100)}, {Value("_Color", {1, 1, 1, 1})}};
    proxy->SetGroups(std::move(groups));
    proxy->ImmediatelySetValue(BlendShapePreset::Joy, 0.8f);
    EXPECT_EQ(proxy->GetValue(BlendShapePreset::Joy), 0.8f);
    // The owner is destroyed at once, so renderers[0] dangles from here on and only renderers[1]
    // is read below.
    runtime.DestroyImmediate(renderers[0]->Owner());
    // Drops the fixture's own reference to the material that the group is bound to.
    material.reset();
    proxy->ImmediatelySetValue(BlendShapePreset::A, 1.0f);
    EXPECT_FLOAT_EQ(renderers[1]->GetBlendShapeWeight(0), 100.0f);
    EXPECT_EQ(proxy->GetValue(BlendShapePreset::A), 1.0f);
}

} // namespace
} // namespace VrmImportTests
