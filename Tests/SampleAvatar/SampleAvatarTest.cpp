// Checks the generated sample avatar as an importer would see it.

#include "Tests/Support/Emulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

namespace {

// Ends in a slash so that callers can append a bare file name.
const std::string assetDir = STAGE_BINARY_DIR "/assets/";

// Reads the raw bytes through stream buffer iterators, which do not skip whitespace. A file that
// cannot be opened gives an empty vector and no error, so callers check the size before they use
// the content.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian word, the byte order of GLB files, by copying it into an integer; this
// presumes a little-endian host. The copy puts no alignment demand on the offset. There is no
// bounds check: the caller ensures that four bytes follow.
uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Builds the value from single bytes, as PNG stores its numbers with the highest byte first; the
// host's byte order plays no part. Each byte is widened before the shift. The bytes 00 00 02 D0
// give 2 * 256 + 208 = 720. The caller checks the length.
uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | uint32_t{b[at + 3]};
}

// Loads the avatar once and shares the result among all tests of the suite through static members.
// The tests only read that state, so they do not depend on the order in which they run.
class SampleAvatar : public ::testing::Test {
protected:
    // Runs once, before the first test. It records the outcome instead of asserting, and SetUp
    // then reports a failed load in each test along with the loader's message.
    static void SetUpTestSuite() {
        bytes_ = readFile(assetDir + "SampleAvatar.vrm");
        tinygltf::TinyGLTF loader;
        std::string err, warn;
        loaded_ =
            loader.LoadBinaryFromMemory(&model_, &err, &warn, bytes_.data(), static_cast<unsigned>(bytes_.size()));
        error_ = err;
    }

    // A fatal failure here keeps the test body from running. The helpers below count on that:
    // vrm() uses at(), which would throw if the extension were absent.
    void SetUp() override {
        ASSERT_TRUE(loaded_) << error_;
        ASSERT_TRUE(model_.extensions.count("VRM"));
    }

    static const tinygltf::Value& vrm() { return model_.extensions.at("VRM"); }
    static int number(const tinygltf::Value& v) { return static_cast<int>(v.GetNumberAsInt()); }
    // Tests the type before the range, so that a missing or non-numeric value cannot pass as an
    // index. Tests assert this before they use the number to index the nodes.
    static bool validNode(const tinygltf::Value& v) {
        return v.IsNumber() && number(v) >= 0 && number(v) < static_cast<int>(model_.nodes.size());
    }

    // Rest-pose world position of a node; bones carry translations only.
    static glm::vec3 worldPosition(int node) {
        // glTF nodes list their children but not their parent, so the links are inverted first. A
        // node without an entry in this map is a root.
        std::map<int, int> parent;
        for (size_t i = 0; i < model_.nodes.size(); ++i) {
            for (int c : model_.nodes[i].children) parent[c] = static_cast<int>(i);
        }
        glm::vec3 p(0.0f);
        // Climbs from the node to its root, adding up translations. The exit sits inside the loop,
        // before the step to the parent, because parent.at would throw for a root. A child at (0,
        // 0.5, 0) under a root at (0, 1, 0) comes out at (0, 1.5, 0). Rotation or scale on the way
        // would make the plain sum wrong.
        for (int n = node;; n = parent.at(n)) {
            const auto& t = model_.nodes[static_cast<size_t>(n)].translation;
            // glTF may leave the translation out, which means zero; the vector is empty then and
            // must not be indexed.
            if (!t.empty()) p += glm::vec3(t[0], t[1], t[2]);
            if (!parent.count(n)) return p;
        }
    }

    // Follows the accessor to its buffer view and on to the buffer, adding both byte offsets. The
    // single copy requires tightly packed float triples of 12 bytes each; an interleaved view
    // would need a stride.
    static std::vector<glm::vec3> positions(int accessorIndex) {
        const auto& a = model_.accessors[static_cast<size_t>(accessorIndex)];
        const auto& view = model_.bufferViews[static_cast<size_t>(a.bufferView)];
        const auto* data =
            model_.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
        std::vector<glm::vec3> out(a.count);
        std::memcpy(out.data(), data, a.count * sizeof(glm::vec3));
        return out;
    }

    // Kept after loading because some tests inspect the file itself: its header, its size and the
    // JSON text that the loader interprets.
    static inline std::vector<unsigned char> bytes_;
    static inline tinygltf::Model model_;
    static inline bool loaded_ = false;
    static inline std::string error_;
};

TEST_F(SampleAvatar, IsASmallVrm0Glb) {
    EXPECT_LT(bytes_.size(), 2u * 1024u * 1024u);
    // 20 bytes are the 12-byte GLB header plus the 8-byte header of the first chunk. The assertion
    // comes first because le32 does not check bounds.
    ASSERT_GE(bytes_.size(), 20u);
    EXPECT_EQ(le32(bytes_, 0), 0x46546C67u);
    EXPECT_EQ(le32(bytes_, 4), 2u);
    // The header states the length of the whole file, so a truncated file or stray bytes at the
    // end would show here.
    EXPECT_EQ(le32(bytes_, 8), bytes_.size());
    EXPECT_EQ(vrm().Get("specVersion").Get<std::string>(), "0.0");
    EXPECT_NE(std::find(model_.extensionsUsed.begin(), model_.extensionsUsed.end(), "VRM"),
              model_.extensionsUsed.end());
    EXPECT_EQ(vrm().Get("meta").Get("licenseName").Get<std::string>(), "CC0");
    // VRM 0.x pairs its material properties with the glTF materials by index, so both lists need
    // the same length.
    EXPECT_EQ(vrm().Get("materialProperties").ArrayLen(), model_.materials.size());
    for (const auto& image : model_.images) {
        EXPECT_EQ(image.mimeType, "image/png");
        EXPECT_GT(image.width, 0) << image.name; // decoded by the loader
    }
}

// Each human bone needs a node of its own, and that node may carry no rotation, scale or matrix.
// The positions checked at the end are sums of translations and depend on this.
TEST_F(SampleAvatar, MapsEveryRequiredHumanBoneToItsOwnRestPoseNode) {
    const std::vector<std::string> required{
        "hips",          "spine",        "chest",         "neck",     "head",      "leftUpperLeg",
        "rightUpperLeg", "leftLowerLeg", "rightLowerLeg", "leftFoot", "rightFoot", "leftUpperArm",
        "rightUpperArm", "leftLowerArm", "rightLowerArm", "leftHand", "rightHand"};
    const auto& bones = vrm().Get("humanoid").Get("humanBones");
    std::map<std::string, int> nodeOf;
    std::set<int> nodes;
    for (size_t i = 0; i < bones.ArrayLen(); ++i) {
        const auto& b = bones.Get(static_cast<int>(i));
        ASSERT_TRUE(validNode(b.Get("node")));
        const int node = number(b.Get("node"));
        // insert reports false for a node that is already in the set, which means two bones share
        // it.
        EXPECT_TRUE(nodes.insert(node).second) << "node used twice: " << node;
        nodeOf[b.Get("bone").Get<std::string>()] = node;
        const auto& n = model_.nodes[static_cast<size_t>(node)];
        // Empty means that the property was not written at all. An identity rotation spelled out
        // in the file would fail as well.
        EXPECT_TRUE(n.rotation.empty() && n.scale.empty() && n.matrix.empty()) << n.name << " is not at rest";
    }
    for (const auto& name : required) EXPECT_TRUE(nodeOf.count(name)) << name;
    EXPECT_TRUE(nodeOf.count("leftEye") && nodeOf.count("rightEye") && nodeOf.count("leftThumbProximal") &&
                nodeOf.count("rightIndexProximal") && nodeOf.count("leftToes"));

    // An importer negating Z must get the left arm on -X and the head over the feet near y = 0.
    ASSERT_TRUE(nodeOf.count("leftUpperArm") && nodeOf.count("rightUpperArm") && nodeOf.count("head"));
    // operator[] would quietly enter node 0 for an absent name, which is why the arms and the head
    // are asserted first. Lengths are in metres.
    EXPECT_LT(worldPosition(nodeOf["leftUpperArm"]).x, -0.05f);
    EXPECT_GT(worldPosition(nodeOf["rightUpperArm"]).x, 0.05f);
    EXPECT_GT(worldPosition(nodeOf["head"]).y, 1.0f);
    EXPECT_LT(worldPosition(nodeOf["leftFoot"]).y, 0.15f);
}

// Each preset must occur exactly once: the set catches duplicates during the walk, and the loop at
// the end finds the missing ones. A group with no binds is accepted, since its inner loops simply
// do not run.
TEST_F(SampleAvatar, BindsEveryPresetInRange) {
    const std::set<std::string> presets{"neutral", "a",       "i",        "u",        "e",        "o",
                                        "blink",   "blink_l", "blink_r",  "joy",      "angry",    "sorrow",
                                        "fun",     "lookup",  "lookdown", "lookleft", "lookright"};
    std::set<std::string> materials;
    for (const auto& m : model_.materials) materials.insert(m.name);
    std::set<std::string> seen;
    int materialBinds = 0;
    const auto& groups = vrm().Get("blendShapeMaster").Get("blendShapeGroups");
    for (size_t g = 0; g < groups.ArrayLen(); ++g) {
        const auto& group = groups.Get(static_cast<int>(g));
        const std::string preset = group.Get("presetName").Get<std::string>();
        // "unknown" marks groups that stand for no preset, so several of them may exist.
        if (preset != "unknown") {
            EXPECT_TRUE(seen.insert(preset).second) << "duplicate preset " << preset;
        }
        const auto& binds = group.Get("binds");
        for (size_t b = 0; b < binds.ArrayLen(); ++b) {
            const auto& bind = binds.Get(static_cast<int>(b));
            const int mesh = number(bind.Get("mesh"));
            // Fatal, because the mesh index is used to look up the primitives right after it.
            ASSERT_TRUE(mesh >= 0 && mesh < static_cast<int>(model_.meshes.size())) << preset;
            const int index = number(bind.Get("index"));
            // A morph target index applies to the mesh as a whole, so it has to exist in each of
            // its primitives. With 5 targets, the last valid index is 4.
            for (const auto& prim : model_.meshes[static_cast<size_t>(mesh)].primitives) {
                EXPECT_LT(index, static_cast<int>(prim.targets.size())) << preset;
            }
            EXPECT_GE(index, 0) << preset;
            const double weight = bind.Get("weight").GetNumberAsDouble();
            // VRM 0.x weights are percentages: 100 is the full morph, and 1 would hardly show. A
            // bind of 0 would do nothing and is refused.
            EXPECT_TRUE(weight > 0.0 && weight <= 100.0) << preset;
        }
        const auto& values = group.Get("materialValues");
        for (size_t v = 0; v < values.ArrayLen(); ++v) {
            // Material binds refer to materials by name, not by index, so a renamed material would
            // break them without any index being out of range.
            EXPECT_TRUE(materials.count(values.Get(static_cast<int>(v)).Get("materialName").Get<std::string>()));
            ++materialBinds;
        }
    }
    for (const auto& p : presets) EXPECT_TRUE(seen.count(p)) << p;
    // Ensures that the name check above ran at least once.
    EXPECT_GT(materialBinds, 0);
}

TEST_F(SampleAvatar, WritesEmptyListsAsEmptyArrays) {
    // The loader above reads [] as null, so look at the JSON chunk itself.
    const auto json = nlohmann::json::parse(bytes_.begin() + 20, bytes_.begin() + 20 + le32(bytes_, 12));
    for (const auto& group : json["extensions"]["VRM"]["blendShapeMaster"]["blendShapeGroups"]) {
        EXPECT_TRUE(group["binds"].is_array()) << group["name"];
        EXPECT_TRUE(group["materialValues"].is_array()) << group["name"];
    }
    for (const auto& material : json["extensions"]["VRM"]["materialProperties"]) {
        EXPECT_TRUE(material["keywordMap"].is_object()) << material["name"];
        EXPECT_TRUE(material["floatProperties"].is_object()) << material["name"];
    }
}

// A morph target stores one offset per vertex, so its position count has to equal that of the
// primitive. All primitives of a mesh also need the same number of targets, because weights are
// set per mesh.
TEST_F(SampleAvatar, MorphTargetsMatchTheirPrimitives) {
    int targets = 0;
    for (const auto& mesh : model_.meshes) {
        for (const auto& prim : mesh.primitives) {
            EXPECT_EQ(prim.targets.size(), mesh.primitives.front().targets.size()) << mesh.name;
            const size_t count = model_.accessors[static_cast<size_t>(prim.attributes.at("POSITION"))].count;
            for (const auto& target : prim.targets) {
                EXPECT_EQ(model_.accessors[static_cast<size_t>(target.at("POSITION"))].count, count) << mesh.name;
                ++targets;
            }
        }
    }
    // Without this, a file with no morph targets would pass, as the inner loop would never run.
    EXPECT_GT(targets, 0);
}

TEST_F(SampleAvatar, SpringBonesReferenceExistingNodesAndColliders) {
    const auto& secondary = vrm().Get("secondaryAnimation");
    const auto& colliders = secondary.Get("colliderGroups");
    ASSERT_GE(colliders.ArrayLen(), 2u);
    for (size_t c = 0; c < colliders.ArrayLen(); ++c) {
        EXPECT_TRUE(validNode(colliders.Get(static_cast<int>(c)).Get("node")));
        EXPECT_GT(colliders.Get(static_cast<int>(c)).Get("colliders").ArrayLen(), 0u);
    }
    const auto& groups = secondary.Get("boneGroups");
    ASSERT_GE(groups.ArrayLen(), 2u);
    for (size_t g = 0; g < groups.ArrayLen(); ++g) {
        const auto& group = groups.Get(static_cast<int>(g));
        const auto& bones = group.Get("bones");
        ASSERT_GT(bones.ArrayLen(), 0u);
        for (size_t b = 0; b < bones.ArrayLen(); ++b) {
            const auto& root = bones.Get(static_cast<int>(b));
            // Fatal, since the walk below starts by indexing the nodes with this value.
            ASSERT_TRUE(validNode(root));
            // A chain of at least three joints hangs below each root.
            int depth = 1;
            // Follows the first child only, down to a node that has none. The count starts at 1
            // for the root itself, so a root with a child and a grandchild gives 3 and just
            // passes.
            for (int n = number(root); !model_.nodes[static_cast<size_t>(n)].children.empty();
                 n = model_.nodes[static_cast<size_t>(n)].children.front()) {
                ++depth;
            }
            EXPECT_GE(depth, 3);
        }
        const auto& used = group.Get("colliderGroups");
        for (size_t u = 0; u < used.ArrayLen(); ++u) {
            // These numbers index the colliderGroups list checked above; they are not node
            // indices.
            const int index = number(used.Get(static_cast<int>(u)));
            EXPECT_TRUE(index >= 0 && index < static_cast<int>(colliders.ArrayLen()));
        }
    }
}

TEST_F(SampleAvatar, FaceLooksTowardsPlusZAfterTheZFlip) {
    // The mesh the mouth preset drives is the face.
    const auto& groups = vrm().Get("blendShapeMaster").Get("blendShapeGroups");
    // Stays -1 if no group has the preset "a", and the assertion after the loop stops the test
    // before the value is used as an index.
    int faceMesh = -1;
    for (size_t g = 0; g < groups.ArrayLen(); ++g) {
        const auto& group = groups.Get(static_cast<int>(g));
        if (group.Get("presetName").Get<std::string>() == "a") faceMesh = number(group.Get("binds").Get(0).Get("mesh"));
    }
    ASSERT_GE(faceMesh, 0);
    float nearest = 1e9f, farthest = -1e9f;
    for (const auto& prim : model_.meshes[static_cast<size_t>(faceMesh)].primitives) {
        for (const glm::vec3& p : positions(prim.attributes.at("POSITION"))) {
            // An importer negates Z, so the test does the same: a vertex at z = -0.1 in the file
            // counts as 0.1 in front. The smallest and largest results must lie between 0.05 and
            // 0.25, which puts the whole face ahead of its mesh origin.
            nearest = std::min(nearest, -p.z);
            farthest = std::max(farthest, -p.z);
        }
    }
    EXPECT_GT(nearest, 0.05f) << "a face feature lies behind the head's centre";
    EXPECT_LT(farthest, 0.25f);
}

// Output must depend on nothing that varies between runs, such as the time or an unordered
// container. Two fresh runs are compared with each other and then with the avatar among the built
// assets.
TEST(SampleAvatarTool, WritesTheSameBytesEveryRun) {
    const auto dir = std::filesystem::path(STAGE_BINARY_DIR) / "sample_avatar_test";
    std::filesystem::create_directories(dir);
    const auto first = (dir / "first.vrm").string(), second = (dir / "second.vrm").string();
    for (const auto& out : {first, second}) {
        // The time limit makes a hanging tool fail the test: timeout then returns a status other
        // than 0. TimeScale stretches the limit, so a factor of 2 allows 240 seconds.
        const std::string command = "timeout " + std::to_string(120 * StageTest::TimeScale) + " " +
                                    StageTest::ShellCommand({MAKE_SAMPLE_AVATAR, out});
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const auto a = readFile(first);
    // readFile gives an empty vector for an unreadable file, and two empty results would compare
    // as equal.
    ASSERT_FALSE(a.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both files.
    EXPECT_TRUE(a == readFile(second));
    EXPECT_TRUE(a == readFile(assetDir + "SampleAvatar.vrm"));
}

TEST(SampleAvatarTool, PaintsBackgroundsInTheirOrientation) {
    for (const auto& [name, width, height] :
         {std::tuple{"Background.png", 720u, 1280u}, std::tuple{"BackgroundLandscape.png", 1280u, 720u}}) {
        const auto png = readFile(assetDir + name);
        // A PNG begins with an 8-byte signature and the 8-byte head of its first chunk; width and
        // height follow at 16 and 20. They end at byte 24, so a shorter file must stop here.
        ASSERT_GT(png.size(), 24u) << name;
        EXPECT_EQ(be32(png, 16), width) << name;
        EXPECT_EQ(be32(png, 20), height) << name;
    }
}

} // namespace
