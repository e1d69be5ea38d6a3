/*
 * Builds small glTF files in memory with GlbBuilder, parses them and compares the geometry with
 * values worked out by hand. The cases cover primitive modes, the change of axes, node transforms,
 * sparse accessors and skin weights. The change of axes negates Z, which also affects rotations,
 * tangent signs and morph deltas. Faulty files go through MessageOf, so that a test can look for
 * the words that name the fault.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"

namespace VrmParseTest {
namespace {

// The glTF componentType codes, used for accessors and for sparse indices.
constexpr int Float = 5126;
constexpr int UByte = 5121;
constexpr int UShort = 5123;
constexpr int UInt = 5125;

using nlohmann::json;

// A flat strip of five vertices in the glTF XY plane.
const std::vector<float> StripPositions = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0};

// Gives the text "parsed" when no error is thrown, so a search for the expected words fails and
// the printed message shows why.
std::string MessageOf(const std::vector<std::uint8_t>& bytes) {
    try {
        Vrm::ParseGlb(bytes);
    } catch (const Vrm::ImportError& e) {
        return e.what();
    }
    return "parsed";
}

// Signed area seen from the engine's camera side (+Z looks at the avatar's front; the
// avatar's front is -Z in glTF and +Z here), for one triangle of engine positions.
float Facing(const std::vector<glm::vec3>& p, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return glm::cross(p[b] - p[a], p[c] - p[a]).z;
}

// Mode 5 is a strip and mode 6 a fan. Five vertices give three triangles in both. In a strip every
// second triangle has to swap two corners to keep its facing: the middle one is 1, 3, 2 and not 1,
// 2, 3.
TEST(VrmParseGeometry, StripsAndFansBecomeListsWithOneFacing) {
    GlbBuilder b;
    const int pos = b.AddArray(StripPositions, Float, "VEC3");
    b.AddMesh({{"mode", 5}, {"attributes", {{"POSITION", pos}}}});
    b.AddMesh({{"mode", 6}, {"attributes", {{"POSITION", pos}}}});
    const auto doc = Vrm::ParseGlb(b.Build());
    ASSERT_EQ(doc.meshes.size(), 2u);
    const auto& strip = doc.meshes[0].primitives.at(0).indices;
    EXPECT_EQ(strip, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    const auto& fan = doc.meshes[1].primitives.at(0).indices;
    EXPECT_EQ(fan, (std::vector<std::uint32_t>{1, 2, 0, 2, 3, 0, 3, 4, 0}));

    const auto& p = doc.meshes[0].vertexData[0].positions;
    // For triangle 0, 1, 2 the edges are (0, 1) and (1, 0), so the value is 0 * 0 - 1 * 1 = -1.
    // The other two triangles also give -1.
    const float first = Facing(p, strip[0], strip[1], strip[2]);
    EXPECT_NE(first, 0.0f);
    // A positive product means the same sign as the first triangle. A collapsed triangle gives 0
    // and fails too.
    for (std::size_t t = 3; t < strip.size(); t += 3)
        EXPECT_GT(Facing(p, strip[t], strip[t + 1], strip[t + 2]) * first, 0.0f);
}

TEST(VrmParseGeometry, NonTriangleModesAreSkippedWithANote) {
    GlbBuilder b;
    const int pos = b.AddArray(StripPositions, Float, "VEC3");
    b.AddMesh({{"mode", 0}, {"attributes", {{"POSITION", pos}}}});
    b.AddMesh({{"mode", 1}, {"attributes", {{"POSITION", pos}}}});
    const auto doc = Vrm::ParseGlb(b.Build());
    // The meshes stay in the list without primitives, so the indices by which nodes refer to
    // meshes remain valid.
    EXPECT_TRUE(doc.meshes[0].primitives.empty());
    EXPECT_TRUE(doc.meshes[1].primitives.empty());
    // The file may cause further warnings, but the first two must be these, in mesh order.
    ASSERT_GE(doc.warnings.size(), 2u);
    EXPECT_NE(doc.warnings[0].find("points"), std::string::npos) << doc.warnings[0];
    EXPECT_NE(doc.warnings[1].find("lines"), std::string::npos) << doc.warnings[1];
}

TEST(VrmParseGeometry, AttributesAreConvertedToEngineAxes) {
    GlbBuilder b;
    const int pos = b.AddArray(std::vector<float>{1, 2, 3, 0, 0, 0, 0, 1, 0}, Float, "VEC3");
    const int nrm = b.AddArray(std::vector<float>{0, 0, 2, 0, 0, 1, 0, 0, 1}, Float, "VEC3");
    const int tan = b.AddArray(std::vector<float>{1, 0, 1, 1, 1, 0, 0, -1, 1, 0, 0, 1}, Float, "VEC4");
    const int uv = b.AddArray(std::vector<std::uint16_t>{0, 65535, 65535, 0, 0, 0}, UShort, "VEC2", true);
    // The view holds four bytes but the count is set to 3, so the last 0 must not be read as a
    // fourth index.
    const int idx = b.AddArray(std::vector<std::uint8_t>{0, 1, 2, 0}, UByte, "SCALAR");
    b.Accessor(idx)["count"] = 3;
    b.AddMesh(
        {{"indices", idx}, {"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"TANGENT", tan}, {"TEXCOORD_0", uv}}}});
    const auto doc = Vrm::ParseGlb(b.Build());
    const auto& v = doc.meshes.at(0).vertexData.at(0);
    EXPECT_EQ(v.positions[0], glm::vec3(1, 2, -3));
    EXPECT_EQ(v.normals[0], glm::vec3(0, 0, -1)); // also made unit length
    // The reflection negates z and also reverses handedness, so w changes sign as well: (1, 0, 1,
    // 1) becomes (1, 0, -1, -1). Unlike the normal, this tangent is not brought to unit length.
    EXPECT_EQ(v.tangents[0], glm::vec4(1, 0, -1, -1));
    EXPECT_EQ(v.tangents[1], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(v.uv0[0], glm::vec2(0, 1)); // kept as stored, normalized integers read as 0..1
    EXPECT_EQ(doc.meshes[0].primitives[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

// Worked example: a parent turned 90 degrees about glTF +Y carries a child at local (1, 0, 0)
// to glTF (0, 0, -1), which is (0, 0, 1) in engine axes.
TEST(VrmParseGeometry, NodeTransformsKeepWorldPositionsUnderTheReflection) {
    // The indices below count on the builder already holding nodes 0 to 16, so the four added here
    // become 17 to 20.
    GlbBuilder b;
    auto& nodes = b.Json()["nodes"];
    // Both the sine and the cosine of half of 90 degrees. glTF stores a rotation as x, y, z, w, so
    // {0, h, 0, h} turns about Y.
    const float h = std::sqrt(0.5f);
    nodes.push_back({{"name", "parent"}, {"rotation", {0, h, 0, h}}, {"children", {18}}});
    nodes.push_back({{"name", "child"}, {"translation", {1, 0, 0}}});
    // The same local transform given as a matrix and as TRS.
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                        glm::mat4_cast(glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 1, 0)))) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
    // glm and glTF both store matrices column by column, so the 16 floats can be copied in order.
    std::vector<float> matrix(&m[0][0], &m[0][0] + 16);
    nodes.push_back({{"name", "matrix"}, {"matrix", matrix}});
    const glm::quat q = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 1, 0)));
    nodes.push_back(
        {{"name", "trs"}, {"translation", {1, 2, 3}}, {"rotation", {q.x, q.y, q.z, q.w}}, {"scale", {2, 3, 4}}});
    b.Json()["scenes"][0]["nodes"] = {0, 17, 19, 20};
    const auto doc = Vrm::ParseGlb(b.Build());

    const auto& parent = doc.nodes[17];
    const auto& child = doc.nodes[18];
    EXPECT_EQ(child.parent, 17);
    // Composes one level by hand: scale first, then rotate, then add the parent's translation.
    // This is the child's world position because the parent is a scene root.
    const glm::vec3 world = parent.translation + glm::mat3_cast(parent.rotation) * (parent.scale * child.translation);
    EXPECT_NEAR(world.x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.y, 0.0f, 1e-6f);
    EXPECT_NEAR(world.z, 1.0f, 1e-6f);

    const auto& fromMatrix = doc.nodes[19];
    const auto& fromTrs = doc.nodes[20];
    EXPECT_NEAR(glm::distance(fromMatrix.translation, glm::vec3(1, 2, -3)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(fromMatrix.scale, fromTrs.scale), 0.0f, 1e-5f);
    // q and -q are the same rotation, so only the size of the dot product counts.
    EXPECT_NEAR(std::abs(glm::dot(fromMatrix.rotation, fromTrs.rotation)), 1.0f, 1e-5f);
    EXPECT_EQ(doc.sceneRoots, (std::vector<int>{0, 17, 19, 20}));
}

TEST(VrmParseGeometry, SparseAccessorsAreDensified) {
    GlbBuilder b;
    const int pos = b.AddArray(StripPositions, Float, "VEC3");
    // The length is in bytes: two 16-bit indices take 4.
    const int idx = b.AddView(std::vector<std::uint16_t>{1, 3}.data(), 4);
    const std::vector<float> values = {9, 9, 9, 7, 7, 7};
    const int val = b.AddView(values.data(), values.size() * 4);
    // The morph target has no buffer view: zeros, then two sparse deltas.
    const int target = b.AddAccessor(-1, Float, 5, "VEC3");
    // Element 1 receives (9, 9, 9) and element 3 receives (7, 7, 7); the other three of the five
    // stay zero.
    b.Accessor(target)["sparse"] = {
        {"count", 2}, {"indices", {{"bufferView", idx}, {"componentType", UShort}}}, {"values", {{"bufferView", val}}}};
    b.AddMesh({{"attributes", {{"POSITION", pos}}}, {"targets", {{{"POSITION", target}}}}});
    // Target names come from the mesh's extras and are matched to the targets by position.
    b.Json()["meshes"][0]["extras"] = {{"targetNames", {"smile"}}};
    const auto doc = Vrm::ParseGlb(b.Build());
    const auto& morph = doc.meshes[0].vertexData[0].morphTargets.at(0);
    EXPECT_EQ(morph.name, "smile");
    ASSERT_EQ(morph.positions.size(), 5u);
    EXPECT_EQ(morph.positions[0], glm::vec3(0, 0, 0));
    // Deltas are directions in space, so their z is negated just like that of positions.
    EXPECT_EQ(morph.positions[1], glm::vec3(9, 9, -9));
    EXPECT_EQ(morph.positions[3], glm::vec3(7, 7, -7));

    // Nine entries are more than the five elements of the accessor and the two stored indices, so
    // the file must be refused.
    b.Accessor(target)["sparse"]["count"] = 9;
    EXPECT_NE(MessageOf(b.Build()).find("sparse"), std::string::npos);
}

TEST(VrmParseGeometry, SkinWeightsAreNormalisedAndJointsChecked) {
    // Builds a triangle with a skin of two joints. The twelve bytes are four joint slots for each
    // vertex, and they index the skin's joint list, not the nodes, so only 0 and 1 are valid.
    auto make = [](const std::vector<std::uint8_t>& jointData) {
        GlbBuilder b;
        const int pos = b.AddArray(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, Float, "VEC3");
        const int joints = b.AddArray(jointData, UByte, "VEC4");
        const int weights =
            b.AddArray(std::vector<std::uint8_t>{100, 100, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}, UByte, "VEC4", true);
        b.AddMesh({{"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}});
        b.Json()["skins"] = {{{"joints", {1, 2}}}};
        b.Json()["nodes"][17]["skin"] = 0;
        return b.Build();
    };
    // Joint 9 does not exist, but carries no weight where it appears.
    const auto doc = Vrm::ParseGlb(make({0, 1, 9, 9, 1, 0, 9, 0, 1, 9, 9, 9}));
    const auto& v = doc.meshes[0].vertexData[0];
    // Stored as 100 and 100 of 255, about 0.39 each. Dividing by their sum gives 0.5 each.
    EXPECT_EQ(v.weights[0], glm::vec4(0.5f, 0.5f, 0, 0));
    EXPECT_EQ(v.weights[1], glm::vec4(1, 0, 0, 0));
    // No weight at all: the vertex follows its first joint.
    EXPECT_EQ(v.weights[2], glm::vec4(1, 0, 0, 0));
    // Slots without weight get joint 0, so the 9s are gone and later code can index with all four
    // slots.
    EXPECT_EQ(v.joints[0], glm::u16vec4(0, 1, 0, 0));
    EXPECT_EQ(v.joints[2], glm::u16vec4(1, 0, 0, 0));

    // Here the second vertex has joint 9 in its first slot, which carries the full weight of 255,
    // so it can't be ignored.
    const auto message = MessageOf(make({0, 1, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_NE(message.find("joint index 9"), std::string::npos) << message;
}

TEST(VrmParseGeometry, InconsistentGeometryIsRejected) {
    {
        GlbBuilder b;
        const int pos = b.AddArray(StripPositions, Float, "VEC3");
        // The strip has vertices 0 to 4, which makes 5 the first index out of range.
        const int idx = b.AddArray(std::vector<std::uint32_t>{0, 1, 5}, UInt, "SCALAR");
        b.AddMesh({{"indices", idx}, {"attributes", {{"POSITION", pos}}}});
        EXPECT_NE(MessageOf(b.Build()).find("index 5 out of range"), std::string::npos) << MessageOf(b.Build());
    }
    {
        GlbBuilder b;
        const int pos = b.AddArray(StripPositions, Float, "VEC3");
        // One normal for five positions.
        const int nrm = b.AddArray(std::vector<float>{0, 0, 1}, Float, "VEC3");
        b.AddMesh({{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}}});
        EXPECT_NE(MessageOf(b.Build()).find("NORMAL has 1 elements"), std::string::npos) << MessageOf(b.Build());
    }
    {
        GlbBuilder b;
        const int pos = b.AddArray(StripPositions, Float, "VEC2");
        b.AddMesh({{"attributes", {{"POSITION", pos}}}});
        EXPECT_NE(MessageOf(b.Build()).find("components"), std::string::npos) << MessageOf(b.Build());
    }
    {
        GlbBuilder b;
        // A stride of 8 bytes is less than the 12 that one VEC3 of floats needs, so elements would
        // overlap.
        const int view = b.AddView(StripPositions.data(), StripPositions.size() * 4, 8);
        const int pos = b.AddAccessor(view, Float, 5, "VEC3");
        b.AddMesh({{"attributes", {{"POSITION", pos}}}});
        EXPECT_NE(MessageOf(b.Build()).find("byteStride"), std::string::npos) << MessageOf(b.Build());
    }
}

} // namespace
} // namespace VrmParseTest
