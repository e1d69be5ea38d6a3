/*
 * Feeds damaged versions of a valid model to the parser and requires it to end in an ImportError,
 * a warning or success, as the damage demands. The first tests break one thing at a time and look
 * for a word in the message that names it. The later ones apply cuts, random bytes and unsuitable
 * numbers in bulk, where only the kind of outcome matters. Damage to the container is written
 * straight into the bytes, while damage to the JSON goes through a rebuild. RebuiltFileStillParses
 * shows that the rebuild itself causes no failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"

namespace VrmParseTest {
namespace {

// Returns the ImportError's message, or fails when the parse succeeds or throws anything else.
std::string FailureOf(const std::vector<std::uint8_t>& bytes) {
    try {
        Vrm::ParseGlb(bytes);
    } catch (const Vrm::ImportError& e) {
        return e.what();
    }
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs;
    // the ASSERT macros return without one.
    ADD_FAILURE() << "parse succeeded";
    return {};
}

// Overwrites four bytes in little-endian order, as GLB stores its integers: 0x7FFFFFF0 becomes F0
// FF FF 7F. The bytes must already exist, as the vector is not extended.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Loads the model afresh for each test. Tests damage copies, so valid_ and parts_ can serve as the
// starting point for every case.
class VrmParseMalformedGodette : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GodettePath)) GTEST_SKIP() << "fixture not found: " << GodettePath;
        valid_ = ReadFile(GodettePath);
        parts_ = SplitGlb(valid_);
    }
    // Edits a copy of the parts and builds a new file from it, so the lengths in the container fit
    // the new JSON and the edit is the only fault.
    std::vector<std::uint8_t> WithJson(const std::function<void(nlohmann::json&)>& edit) const {
        GlbParts parts = parts_;
        edit(parts.json);
        return BuildGlb(parts);
    }
    // Reads the JSON chunk's length from bytes 12 to 15, right after the 12-byte header. The JSON
    // itself starts at 20, so the header of the binary chunk starts at 20 plus this length. Each
    // byte is widened before the shift, as a high byte moved by 24 bits could overflow an int.
    std::size_t JsonLength() const {
        return std::size_t(valid_[12]) | std::size_t(valid_[13]) << 8 | std::size_t(valid_[14]) << 16 |
               std::size_t(valid_[15]) << 24;
    }

    std::vector<std::uint8_t> valid_;
    GlbParts parts_;
};

// The control case: if this fails, failures after WithJson say nothing about the edits.
TEST_F(VrmParseMalformedGodette, RebuiltFileStillParses) { EXPECT_NO_THROW(Vrm::ParseGlb(BuildGlb(parts_))); }

TEST_F(VrmParseMalformedGodette, ContainerFaultsAreNamed) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        const char* word;
    };
    const std::size_t json = JsonLength();
    // Offsets in use: 0 magic, 4 version, 12 JSON length, 16 type of the first chunk, 20 JSON
    // text. The huge lengths test the arithmetic: 0xFFFFFFF0 + 20 wraps to 4 in 32 bits, so a
    // bounds check made in 32 bits would accept it. The trailing bytes case leaves the length in
    // the header as it was, so that no longer matches the real size.
    const std::vector<Case> cases = {
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "magic"},
        {"gltf text", [](auto& b) { b[0] = '{'; }, "magic"},
        {"version 1", [](auto& b) { PutU32(b, 4, 1); }, "version"},
        {"trailing bytes", [](auto& b) { b.resize(b.size() + 4, 0); }, "length"},
        {"json length overflow", [](auto& b) { PutU32(b, 12, 0xFFFFFFF0u); }, "truncated"},
        {"json length past bin", [=](auto& b) { PutU32(b, 12, std::uint32_t(json + 64)); }, "truncated"},
        {"first chunk not json", [](auto& b) { PutU32(b, 16, 0x004E4942); }, "JSON"},
        {"bin length overflow", [=](auto& b) { PutU32(b, 20 + json, 0x7FFFFFF0u); }, "truncated"},
        {"garbage json", [=](auto& b) { std::fill(b.begin() + 20, b.begin() + 20 + std::ptrdiff_t(json), 'x'); },
         "JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the intact file, so the edits don't add up.
        auto bytes = valid_;
        c.edit(bytes);
        EXPECT_NE(FailureOf(bytes).find(c.word), std::string::npos) << FailureOf(bytes);
    }
}

TEST_F(VrmParseMalformedGodette, TruncationIsReportedAtEveryLayer) {
    const std::size_t json = JsonLength();
    // In order, the cuts fall inside the file header (0, 3, 11), right after it (12), inside the
    // first chunk's header (17), before the JSON (20), within the JSON, inside the binary chunk's
    // header and in its data. The last one lacks a single byte.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{3}, std::size_t{11}, std::size_t{12}, std::size_t{17}, std::size_t{20},
          20 + json / 2, 20 + json + 4, 20 + json + 8 + 1000, valid_.size() / 2, valid_.size() - 1}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> cut(valid_.begin(), valid_.begin() + std::ptrdiff_t(size));
        EXPECT_NE(FailureOf(cut).find("truncated"), std::string::npos) << FailureOf(cut);
    }
}

TEST_F(VrmParseMalformedGodette, GltfAndVrmFaultsAreNamed) {
    using J = nlohmann::json;
    struct Case {
        const char* name;
        std::function<void(J&)> edit;
        const char* word;
    };
    // Each word must occur in the message. Many include the bad index, such as 99, which shows
    // that the message reports the value found and not just the kind of fault.
    const std::vector<Case> cases = {
        {"accessor past buffer end", [](J& j) { j["accessors"][2]["byteOffset"] = 1 << 20; }, "out of range"},
        {"accessor count past buffer end", [](J& j) { j["accessors"][2]["count"] = 1 << 24; }, "out of range"},
        {"bufferView past buffer end", [](J& j) { j["bufferViews"][0]["byteLength"] = 1 << 26; }, "out of range"},
        {"node mesh", [](J& j) { j["nodes"][0]["mesh"] = 99; }, "mesh index 99 out of range"},
        {"node child", [](J& j) { j["nodes"][0]["children"].push_back(500); }, "child node index 500 out of range"},
        {"primitive material", [](J& j) { j["meshes"][0]["primitives"][0]["material"] = 40; },
         "material index 40 out of range"},
        {"material texture", [](J& j) { j["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 9; },
         "baseColorTexture index 9 out of range"},
        {"texture image", [](J& j) { j["textures"][0]["source"] = 77; }, "image index 77 out of range"},
        {"skin joint", [](J& j) { j["skins"][0]["joints"][0] = 1000; }, "joint node index 1000 out of range"},
        {"node skin", [](J& j) { j["nodes"][0]["skin"] = 3; }, "skin index 3 out of range"},
        {"cycle", [](J& j) { j["nodes"][5]["children"].push_back(0); }, "cycle"},
        {"two parents", [](J& j) { j["nodes"][0]["children"].push_back(2); }, "not a tree"},
        {"morph size",
         [](J& j) {
             // Points the morph target at the other mesh's positions, an accessor that is valid in
             // itself but has a different number of elements.
             j["meshes"][0]["primitives"][0]["targets"][0]["POSITION"] =
                 j["meshes"][1]["primitives"][0]["attributes"]["POSITION"];
         },
         "size mismatch"},
        {"humanoid removed", [](J& j) { j["extensions"]["VRM"].erase("humanoid"); }, "humanoid"},
        {"required bone removed",
         [](J& j) {
             auto& bones = j["extensions"]["VRM"]["humanoid"]["humanBones"];
             for (std::size_t i = 0; i < bones.size(); ++i)
                 if (bones[i]["bone"] == "leftUpperArm") bones.erase(i);
         },
         "required bone 'leftUpperArm'"},
        {"required bone shares a node",
         [](J& j) {
             for (auto& b : j["extensions"]["VRM"]["humanoid"]["humanBones"])
                 if (b["bone"] == "spine") b["node"] = 1; // the hips' node
         },
         "already uses"},
        {"draco", [](J& j) { j["extensionsRequired"] = {"KHR_draco_mesh_compression"}; }, "compression"},
        {"meshopt", [](J& j) { j["extensionsRequired"] = {"EXT_meshopt_compression"}; }, "compression"},
        {"unknown required", [](J& j) { j["extensionsRequired"] = {"EXT_future_thing"}; }, "EXT_future_thing"},
        {"not vrm", [](J& j) { j["extensions"].erase("VRM"); }, "extensions.VRM is missing"},
        {"vrm 1.0 without a humanoid",
         [](J& j) {
             // With the old extension erased as well, the file offers nothing but the 1.0 one.
             j["extensions"]["VRMC_vrm"] = {{"specVersion", "1.0"}};
             j["extensions"].erase("VRM");
         },
         "extensions.VRMC_vrm.humanoid is absent"},
        {"vrm 1.0 missing a required bone",
         [](J& j) {
             // VRM 1.0 keys the bones by name in an object, where 0.x has an array of entries, so
             // the list is rebuilt without leftHand. The 0.x extension stays in place with its
             // leftHand, so the expected error can only come from reading the 1.0 data: it takes
             // precedence when both are present.
             J bones = J::object();
             for (const auto& b : j["extensions"]["VRM"]["humanoid"]["humanBones"])
                 if (b["bone"] != "leftHand") bones[b["bone"].get<std::string>()] = {{"node", b["node"]}};
             j["extensions"]["VRMC_vrm"] = {{"specVersion", "1.0"}, {"humanoid", {{"humanBones", bones}}}};
         },
         "required bone 'leftHand' is missing"},
        {"gltf 1", [](J& j) { j["asset"]["version"] = "1.0"; }, "version"},
        {"no asset", [](J& j) { j.erase("asset"); }, "asset"},
        {"external buffer", [](J& j) { j["buffers"][0]["uri"] = "/etc/passwd"; }, "malformed glTF"},
        {"deep nesting",
         [](J& j) {
             // Wraps an empty array 200 times. It sits under a key of its own in the metadata, so
             // the limit on depth must hold for the whole JSON and not only for the parts that are
             // read.
             J deep = J::array();
             for (int i = 0; i < 200; ++i) deep = J::array({deep});
             j["extensions"]["VRM"]["meta"]["deep"] = deep;
         },
         "nested"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = FailureOf(WithJson(c.edit));
        EXPECT_NE(message.find(c.word), std::string::npos) << message;
    }
}

TEST_F(VrmParseMalformedGodette, BadVrmEntriesAreSkippedWithAWarning) {
    // Six references to things that don't exist, all in the VRM extension. Such entries are
    // dropped or set to -1 and the model still loads, while bad indices in the core glTF data, as
    // in the test above, reject the file.
    const auto bytes = WithJson([](nlohmann::json& j) {
        auto& vrm = j["extensions"]["VRM"];
        vrm["blendShapeMaster"]["blendShapeGroups"][1]["binds"][0]["mesh"] = 42;
        vrm["secondaryAnimation"]["boneGroups"][0]["bones"].push_back(4000);
        vrm["secondaryAnimation"]["colliderGroups"][0]["node"] = -7;
        vrm["firstPerson"]["meshAnnotations"][0]["mesh"] = 9;
        vrm["meta"]["texture"] = 12;
        vrm["materialProperties"][0]["textureProperties"]["_MainTex"] = 30;
    });
    const auto doc = Vrm::ParseGlb(bytes);
    // At least six and not exactly six, as the rest of the file may cause warnings too.
    EXPECT_GE(doc.warnings.size(), 6u);
    EXPECT_TRUE(doc.blendShapeGroups[1].binds.empty());
    // Only the added bone 4000 is dropped; the four valid ones stay.
    EXPECT_EQ(doc.secondaryAnimation.boneGroups[0].bones.size(), 4u);
    // The group with the bad node is kept with node -1. Removing it would shift the later groups,
    // and bone groups refer to them by index.
    EXPECT_EQ(doc.secondaryAnimation.colliderGroups.size(), 2u);
    EXPECT_EQ(doc.secondaryAnimation.colliderGroups[0].node, -1);
    EXPECT_EQ(doc.meta.thumbnailTexture, -1);
    EXPECT_EQ(doc.materials[0].mtoon.mainTexture, -1);
}

// Cuts at many places and random byte damage must end in success or ImportError, never in a
// crash, a hang or another exception (the sanitizer build checks the memory side).
TEST_F(VrmParseMalformedGodette, SurvivesSystematicDamage) {
    // Tries every length up to 64, which covers the header and the start of the first chunk, then
    // moves on in steps of 4099. As that is not a multiple of 4, the cuts fall on all alignments.
    for (std::size_t size = 0; size < valid_.size(); size += size < 64 ? 1 : 4099) {
        const std::vector<std::uint8_t> cut(valid_.begin(), valid_.begin() + std::ptrdiff_t(size));
        // A shortened file never matches the length in its header, so here success is not allowed.
        EXPECT_THROW(Vrm::ParseGlb(cut), Vrm::ImportError) << size;
    }
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    const std::size_t json = JsonLength();
    for (int round = 0; round < 120; ++round) {
        auto bytes = valid_;
        // One to four bytes for each round. Every fifth round picks from the whole file, the
        // others from the JSON text, which starts at 20.
        const int flips = 1 + round % 4;
        for (int f = 0; f < flips; ++f) {
            // Mostly the JSON, where structure lives; sometimes the header or binary data.
            const std::size_t at = round % 5 == 0 ? random() % bytes.size() : 20 + random() % json;
            bytes[at] = std::uint8_t(random());
        }
        // Success is fine here, since a changed byte may land in a name or a pixel. Another type
        // of exception leaves the try block and fails the test.
        try {
            Vrm::ParseGlb(bytes);
        } catch (const Vrm::ImportError&) {}
    }
}

// Swaps numbers in the JSON (indices, counts, offsets, factors) for hostile values: every
// reference check has to hold, as nothing else stands between these and the buffers.
TEST_F(VrmParseMalformedGodette, SurvivesHostileNumbers) {
    std::vector<nlohmann::json::json_pointer> numbers;
    // Walks the JSON and stores the path of each number. It is a std::function because the lambda
    // has to call itself by name.
    std::function<void(const nlohmann::json&, const nlohmann::json::json_pointer&)> collect =
        [&](const nlohmann::json& value, const nlohmann::json::json_pointer& at) {
            if (value.is_number()) numbers.push_back(at);
            else if (value.is_object())
                for (const auto& [key, child] : value.items()) collect(child, at / key);
            else if (value.is_array())
                for (std::size_t i = 0; i < value.size(); ++i) collect(value[i], at / i);
        };
    collect(parts_.json, nlohmann::json::json_pointer());
    // Shows that the walk found the numbers, and keeps the modulo below from dividing by zero.
    ASSERT_GT(numbers.size(), 1000u);

    // Values around the usual limits: negative, just above 16 bits, at the ends of 32 bits, too
    // large for an integer, and fractional. The last three are not numbers at all, so they test
    // the type checks.
    const std::vector<nlohmann::json> hostile = {-1,
                                                 -2,
                                                 0,
                                                 1,
                                                 3,
                                                 7,
                                                 255,
                                                 65536,
                                                 1u << 31,
                                                 -2147483647 - 1,
                                                 4294967295u,
                                                 1e30,
                                                 -1e-30,
                                                 2.5,
                                                 "7",
                                                 nullptr,
                                                 nlohmann::json::array()};
    std::mt19937 random(99);
    int failures = 0;
    for (int round = 0; round < 150; ++round) {
        GlbParts parts = parts_;
        // Changes one to three numbers. The stored paths lead to single values, so replacing one
        // never invalidates another path, and if the same path is drawn twice the later value
        // wins.
        for (int k = 0; k < 1 + round % 3; ++k)
            parts.json[numbers[random() % numbers.size()]] = hostile[random() % hostile.size()];
        try {
            Vrm::ParseGlb(BuildGlb(parts));
        } catch (const Vrm::ImportError&) {
            ++failures;
        }
    }
    // Some rounds may still parse, but if none failed, the values would not be reaching the
    // checks.
    EXPECT_GT(failures, 0);
}

} // namespace
} // namespace VrmParseTest
