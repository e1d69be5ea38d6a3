/*
 * Checks the parser against one real model, comparing the parsed document with known facts about
 * the file and with values computed again from its raw JSON. The file is read and parsed once for
 * the whole suite, and every test reads that shared result, so no test may change it. World
 * positions are not taken from the document but composed by World from the parsed local
 * transforms. A wrong parent, rotation or sign therefore shows up in the tests on pose, matrices
 * and skin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"

namespace VrmParseTest {
namespace {

using Engine::HumanBodyBones;

// Holds the parsed file in static pointers, created before the first test and deleted after the
// last. If the file does not exist they stay null, and SetUp then skips each test before its body
// can use them.
class VrmParseGodette : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(GodettePath)) return;
        // The raw bytes are kept along with the document because one test reads the JSON again
        // from them.
        bytes_ = new std::vector<std::uint8_t>(ReadFile(GodettePath));
        doc_ = new Vrm::VrmDocument(Vrm::ParseGlb(*bytes_));
    }
    static void TearDownTestSuite() {
        delete doc_;
        delete bytes_;
        // Cleared so that a repeated run of the suite does not take a deleted document for a
        // loaded one in SetUp.
        doc_ = nullptr;
        bytes_ = nullptr;
    }
    void SetUp() override {
        if (!doc_) GTEST_SKIP() << "fixture not found: " << GodettePath;
    }

    // Applied to a point from right to left: scale, rotation, translation, the order glTF defines
    // for a node.
    static glm::mat4 Local(const Vrm::VrmNode& n) {
        return glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) *
               glm::scale(glm::mat4(1.0f), n.scale);
    }
    // Climbs from the node to its root, putting each parent's matrix on the left. It ends at
    // parent -1, so the parent links must not form a loop. A node of -1 gives the identity.
    static glm::mat4 World(int node) {
        glm::mat4 m(1.0f);
        for (int n = node; n != -1; n = doc_->nodes[std::size_t(n)].parent) m = Local(doc_->nodes[std::size_t(n)]) * m;
        return m;
    }
    // Column 3 of the matrix is the translation. An unmapped bone would come out at the origin.
    static glm::vec3 BonePosition(HumanBodyBones bone) { return glm::vec3(World(doc_->humanoid.Node(bone))[3]); }

    static std::vector<std::uint8_t>* bytes_;
    static Vrm::VrmDocument* doc_;
};

std::vector<std::uint8_t>* VrmParseGodette::bytes_ = nullptr;
Vrm::VrmDocument* VrmParseGodette::doc_ = nullptr;

TEST_F(VrmParseGodette, MapsItsHumanoidBones) {
    const auto& nodes = doc_->humanoid.nodes;
    // The list has a slot for unmapped bones too, holding -1, so its size would not tell how many
    // were found.
    EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](int n) { return n != -1; }), 45);
    EXPECT_EQ(doc_->humanoid.Node(HumanBodyBones::Hips), 1);
    // Both are node indices, which makes them comparable.
    EXPECT_EQ(doc_->firstPerson.bone, doc_->humanoid.Node(HumanBodyBones::Head));
}

// The file faces -Z in glTF space; after conversion the avatar faces +Z with its left on -X.
TEST_F(VrmParseGodette, StandsInEngineAxes) {
    EXPECT_LT(BonePosition(HumanBodyBones::LeftUpperArm).x, -0.05f);
    EXPECT_GT(BonePosition(HumanBodyBones::RightUpperArm).x, 0.05f);
    // Farther out along -X than the lower arm, so the whole arm and not just the shoulder is on
    // the left side.
    EXPECT_LT(BonePosition(HumanBodyBones::LeftHand).x, BonePosition(HumanBodyBones::LeftLowerArm).x);
    EXPECT_GT(BonePosition(HumanBodyBones::Head).y, BonePosition(HumanBodyBones::Hips).y + 0.3f);

    // The face is the front of the head: its vertices near head height lie in front (+z) of
    // the head bone more than behind it.
    const glm::vec3 head = BonePosition(HumanBodyBones::Head);
    const auto& face = doc_->meshes.at(0);
    ASSERT_EQ(face.name, "FaceMesh");
    double sumZ = 0;
    int count = 0;
    // Takes only vertices within 0.15 of the head bone's height, then averages how far they lie in
    // front of it. A positive mean is enough, as some vertices may lie behind the bone.
    for (const auto& p : face.vertexData.at(0).positions)
        if (std::abs(p.y - head.y) < 0.15f) {
            sumZ += p.z - head.z;
            ++count;
        }
    // Without this a band with no vertices would divide by zero.
    ASSERT_GT(count, 20);
    EXPECT_GT(sumZ / count, 0.0);
    // The first-person offset is stored in engine axes: forward of the head, not behind it.
    EXPECT_GT(doc_->firstPerson.offset.z, 0.0f);
}

// Each converted node, composed to world space, equals the file's world matrix reflected
// through the XY plane (computed here from the raw JSON).
TEST_F(VrmParseGodette, WorldMatricesAreTheFilesReflected) {
    const auto json = SplitGlb(*bytes_).json;
    const auto& nodes = json["nodes"];
    // glTF lists only children, so the parent links are built here by inverting those lists. A
    // node that nobody lists keeps -1 and is a root.
    std::vector<int> parent(nodes.size(), -1);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (const int c : nodes[i].value("children", std::vector<int>{})) parent[std::size_t(c)] = int(i);
    auto gltfLocal = [&](std::size_t i) {
        // Absent properties take glTF's defaults, which together form the identity.
        const auto t = nodes[i].value("translation", std::vector<float>{0, 0, 0});
        const auto r = nodes[i].value("rotation", std::vector<float>{0, 0, 0, 1});
        const auto s = nodes[i].value("scale", std::vector<float>{1, 1, 1});
        // glm::quat takes w first while the file stores it last, hence r[3] at the front.
        return glm::translate(glm::mat4(1.0f), glm::vec3(t[0], t[1], t[2])) *
               glm::mat4_cast(glm::quat(r[3], r[0], r[1], r[2])) *
               glm::scale(glm::mat4(1.0f), glm::vec3(s[0], s[1], s[2]));
    };
    const glm::mat4 S = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    ASSERT_EQ(doc_->nodes.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        glm::mat4 gltfWorld(1.0f);
        for (int n = int(i); n != -1; n = parent[std::size_t(n)]) gltfWorld = gltfLocal(std::size_t(n)) * gltfWorld;
        // S undoes itself, so S * A * S * S * B * S equals S * A * B * S. That is why converting
        // each local transform separately gives the reflected world matrix. For a plain
        // translation (1, 2, 3) it gives (1, 2, -3).
        const glm::mat4 expected = S * gltfWorld * S;
        const glm::mat4 actual = World(int(i));
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) ASSERT_NEAR(actual[c][r], expected[c][r], 1e-4f) << "node " << i;
        // Nodes keep the file's order and hierarchy, so file indices also apply to the document.
        EXPECT_EQ(doc_->nodes[i].parent, parent[i]);
    }
}

// Bound in the rest pose: each joint's world matrix undoes its inverse bind matrix.
TEST_F(VrmParseGodette, InverseBindMatricesMatchTheRestPose) {
    ASSERT_EQ(doc_->skins.size(), 1u);
    const auto& skin = doc_->skins[0];
    ASSERT_EQ(skin.inverseBindMatrices.size(), skin.joints.size());
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        // The inverse bind matrix takes a vertex from mesh space to joint space and World takes it
        // back, so the product should be the identity. This also shows that both were converted to
        // the same axes.
        const glm::mat4 m = World(skin.joints[j]) * skin.inverseBindMatrices[j];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) ASSERT_NEAR(m[c][r], c == r ? 1.0f : 0.0f, 2e-3f) << "joint " << j;
    }
}

TEST_F(VrmParseGodette, ReadsExpressionsAndSprings) {
    // Only presence matters here; a preset used by two groups counts once.
    std::set<Vrm::BlendShapePreset> presets;
    for (const auto& g : doc_->blendShapeGroups) presets.insert(g.preset);
    using P = Vrm::BlendShapePreset;
    for (const P p : {P::Neutral, P::A, P::I, P::U, P::E, P::O, P::Blink, P::Blink_L, P::Blink_R, P::Joy, P::Angry,
                      P::Sorrow, P::Fun, P::LookUp, P::LookDown, P::LookLeft, P::LookRight})
        EXPECT_TRUE(presets.count(p)) << Vrm::ToString(p);

    const auto find = [&](P preset) {
        return *std::find_if(doc_->blendShapeGroups.begin(), doc_->blendShapeGroups.end(),
                             [&](const auto& g) { return g.preset == preset; });
    };
    const auto a = find(P::A);
    ASSERT_EQ(a.binds.size(), 1u);
    EXPECT_EQ(a.binds[0].mesh, 0);
    EXPECT_EQ(a.binds[0].morphTarget, 5);
    // Weights run to 100 here, not to 1.
    EXPECT_FLOAT_EQ(a.binds[0].weight, 100.0f);
    EXPECT_TRUE(find(P::Blink_L).isBinary);
    EXPECT_EQ(doc_->meshes[0].vertexData[0].morphTargets.at(3).name, "blink_left");
    EXPECT_EQ(doc_->meshes[0].morphTargetCount, 15u);

    const auto& springs = doc_->secondaryAnimation;
    ASSERT_EQ(springs.boneGroups.size(), 3u);
    // The comparison depends on order, and the values are node indices.
    EXPECT_EQ(springs.boneGroups[0].bones, (std::vector<int>{22, 16, 20, 18}));
    EXPECT_EQ(springs.boneGroups[0].colliderGroups, std::vector<int>{1});
    EXPECT_FLOAT_EQ(springs.boneGroups[2].stiffiness, 4.0f);
    EXPECT_EQ(springs.boneGroups[1].gravityDir, glm::vec3(0, -1, 0));
    ASSERT_EQ(springs.colliderGroups.size(), 2u);
    EXPECT_EQ(springs.colliderGroups[1].node, 5);
    ASSERT_EQ(springs.colliderGroups[0].colliders.size(), 2u);
    // Offsets stay as stored: they are in engine axes already.
    EXPECT_NEAR(springs.colliderGroups[0].colliders[0].offset.z, -0.04f, 1e-6f);
}

TEST_F(VrmParseGodette, ReadsMaterialsTexturesAndMeta) {
    ASSERT_EQ(doc_->materials.size(), 4u);
    // The material is kept in two forms: the properties as the VRM extension lists them, and the
    // MToon settings worked out for rendering.
    const auto& face = doc_->materials[0];
    ASSERT_TRUE(face.properties.has_value());
    EXPECT_EQ(face.properties->shader, "VRM/MToon");
    const auto& m = face.mtoon;
    EXPECT_EQ(m.shader, Vrm::MaterialShader::MToon);
    EXPECT_EQ(m.blendMode, Vrm::MToonBlendMode::Opaque);
    EXPECT_EQ(m.cullMode, Vrm::MToonCullMode::Back);
    EXPECT_EQ(m.renderQueue, 2000);
    EXPECT_EQ(m.mainTexture, 0);
    EXPECT_NEAR(m.shadeShift, -0.45f, 1e-6f);
    EXPECT_EQ(m.outlineWidthMode, Vrm::MToonOutlineWidthMode::Screen);
    EXPECT_EQ(m.outlineColorMode, Vrm::MToonOutlineColorMode::Mixed);
    // Decoding from sRGB: ((0.827 + 0.055) / 1.055) ^ 2.4 is about 0.65.
    EXPECT_NEAR(m.shadeColor.x, 0.65f, 0.01f); // 0.827 gamma-encoded

    ASSERT_EQ(doc_->textures.size(), 5u);
    ASSERT_EQ(doc_->images.size(), 5u);
    for (const auto& image : doc_->images) {
        // Makes sure that there are bytes to look at. A PNG has 'P' as its second byte and a JPEG
        // starts with 0xFF, so a wrong buffer range would show here.
        ASSERT_GT(image.bytes.size(), 8u) << image.name;
        if (image.mimeType == "image/png") EXPECT_EQ(image.bytes[1], 'P');
        else EXPECT_EQ(image.bytes[0], 0xFF) << image.mimeType;
    }
    // Textures and images are separate lists: both have five entries, yet texture 4 uses image 1.
    EXPECT_EQ(doc_->textures[4].image, 1);
    EXPECT_EQ(doc_->textures[1].sampler.magFilter, Vrm::TextureFilter::Nearest);

    EXPECT_EQ(doc_->meta.title, "Low-Poly Godette");
    EXPECT_EQ(doc_->meta.license, Vrm::LicenseName::CC_BY);
    EXPECT_EQ(doc_->meta.allowedUser, Vrm::AllowedUser::Everyone);
    EXPECT_EQ(doc_->meta.commercialUsage, Vrm::UsagePermission::Allow);
    // An index into the textures, not the images.
    EXPECT_EQ(doc_->meta.thumbnailTexture, 4);
}

// The body's three primitives share one vertex buffer in the file; they share it here too.
TEST_F(VrmParseGodette, SharesVertexDataBetweenPrimitives) {
    const auto& body = doc_->meshes.at(1);
    EXPECT_EQ(body.primitives.size(), 3u);
    EXPECT_EQ(body.vertexData.size(), 1u);
    const auto& v = body.vertexData[0];
    // The loop uses one index for both arrays, so their sizes have to match first.
    ASSERT_EQ(v.weights.size(), v.positions.size());
    ASSERT_EQ(v.normals.size(), v.positions.size());
    for (std::size_t i = 0; i < v.weights.size(); ++i) {
        const auto& w = v.weights[i];
        ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
        ASSERT_NEAR(glm::length(v.normals[i]), 1.0f, 1e-4f);
    }
}

} // namespace
} // namespace VrmParseTest
