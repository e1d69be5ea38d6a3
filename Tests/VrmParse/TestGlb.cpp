/*
 * Puts GLB files together in memory for the parser tests and takes existing ones apart. GlbBuilder
 * gathers JSON and binary data in one GlbParts; its Add calls append to both and return indices
 * for later JSON to refer to, and Build passes the result to BuildGlb, which pads and frames the
 * two chunks. SplitGlb goes the other way, so a test can alter a real file's JSON and build it
 * again.
 */
#include "TestGlb.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace VrmParseTest {
namespace {

// Reads a little-endian number on any host. at() throws if the four bytes run past the end, and
// each byte is widened before shifting so that the top one cannot overflow a signed int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t o) {
    return std::uint32_t(b.at(o)) | std::uint32_t(b.at(o + 1)) << 8 | std::uint32_t(b.at(o + 2)) << 16 |
           std::uint32_t(b.at(o + 3)) << 24;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The order is also the parent order of the node chain, and the count must match the 17 in the
// GlbBuilder constructor.
constexpr const char* RequiredBones[] = {
    "hips",          "spine",        "chest",         "neck",     "head",      "leftUpperLeg",
    "rightUpperLeg", "leftLowerLeg", "rightLowerLeg", "leftFoot", "rightFoot", "leftUpperArm",
    "rightUpperArm", "leftLowerArm", "rightLowerArm", "leftHand", "rightHand"};

} // namespace

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

GlbParts SplitGlb(const std::vector<std::uint8_t>& glb) {
    GlbParts parts;
    // The 12-byte file header is followed by the JSON chunk's length and type, four bytes each, so
    // the text starts at byte 20.
    const std::size_t jsonLength = U32(glb, 12);
    parts.json = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + std::ptrdiff_t(jsonLength));
    const std::size_t binHeader = 20 + jsonLength;
    // The BIN chunk is optional; without it bin stays empty.
    if (binHeader + 8 <= glb.size()) {
        const std::size_t binLength = U32(glb, binHeader);
        parts.bin.assign(glb.begin() + std::ptrdiff_t(binHeader + 8),
                         glb.begin() + std::ptrdiff_t(binHeader + 8 + binLength));
    }
    return parts;
}

std::vector<std::uint8_t> BuildGlb(const std::string& json, const std::vector<std::uint8_t>& bin) {
    // GLB chunks must end on a 4-byte boundary. JSON is filled with spaces, which a parser skips,
    // and binary data with zeros.
    std::string text = json;
    while (text.size() % 4) text.push_back(' ');
    std::vector<std::uint8_t> padded = bin;
    while (padded.size() % 4) padded.push_back(0);
    // For example, 5 bytes of JSON and 3 of binary give 12 + 8 + 8 + 8 + 4 = 40.
    const std::size_t total = 12 + 8 + text.size() + (padded.empty() ? 0 : 8 + padded.size());
    std::vector<std::uint8_t> out;
    PutU32(out, 0x46546C67);
    PutU32(out, 2);
    PutU32(out, std::uint32_t(total));
    PutU32(out, std::uint32_t(text.size()));
    PutU32(out, 0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    if (!padded.empty()) {
        PutU32(out, std::uint32_t(padded.size()));
        PutU32(out, 0x004E4942);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

std::vector<std::uint8_t> BuildGlb(const GlbParts& parts) {
    nlohmann::json json = parts.json;
    // A buffers entry the test wrote itself is kept. Otherwise the length before padding is used,
    // which may be up to 3 bytes less than the chunk's.
    if (!parts.bin.empty() && !json.contains("buffers")) json["buffers"] = {{{"byteLength", parts.bin.size()}}};
    return BuildGlb(json.dump(), parts.bin);
}

GlbBuilder::GlbBuilder() {
    auto& j = parts_.json;
    j["asset"] = {{"version", "2.0"}};
    j["nodes"] = nlohmann::json::array();
    nlohmann::json bones = nlohmann::json::array();
    // A chain is enough: the importer only checks that the bones map to distinct nodes.
    for (int i = 0; i < 17; ++i) {
        // The hips stand at height 1 and each further bone 0.05 above its parent, so the last is
        // at 1.8.
        nlohmann::json node = {{"name", RequiredBones[i]}, {"translation", {0.0, i == 0 ? 1.0 : 0.05, 0.0}}};
        if (i < 16) node["children"] = {i + 1};
        j["nodes"].push_back(node);
        bones.push_back({{"bone", RequiredBones[i]}, {"node", i}});
    }
    j["scenes"] = {{{"nodes", {0}}}};
    j["scene"] = 0;
    j["extensionsUsed"] = {"VRM"};
    j["extensions"]["VRM"] = {{"specVersion", "0.0"}, {"humanoid", {{"humanBones", bones}}}};
}

int GlbBuilder::AddView(const void* data, std::size_t size, int byteStride) {
    auto& bin = parts_.bin;
    while (bin.size() % 4) bin.push_back(0);
    // Taken after the padding, so the view starts aligned: 5 bytes already present give offset 8.
    const std::size_t offset = bin.size();
    bin.resize(offset + size);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (size) std::memcpy(bin.data() + offset, data, size);
    nlohmann::json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
    if (byteStride) view["byteStride"] = byteStride;
    parts_.json["bufferViews"].push_back(view);
    return int(parts_.json["bufferViews"].size() - 1);
}

int GlbBuilder::AddAccessor(int view, int componentType, std::size_t count, const std::string& type,
                            std::size_t byteOffset, bool normalized) {
    nlohmann::json accessor = {{"componentType", componentType}, {"count", count}, {"type", type}};
    // A negative view makes an accessor without a bufferView.
    if (view >= 0) accessor["bufferView"] = view;
    if (byteOffset) accessor["byteOffset"] = byteOffset;
    if (normalized) accessor["normalized"] = true;
    parts_.json["accessors"].push_back(accessor);
    return int(parts_.json["accessors"].size() - 1);
}

int GlbBuilder::AddMesh(nlohmann::json primitive) {
    auto& j = parts_.json;
    j["meshes"].push_back({{"primitives", {primitive}}});
    const int mesh = int(j["meshes"].size() - 1);
    j["nodes"].push_back({{"name", "mesh" + std::to_string(mesh)}, {"mesh", mesh}});
    // The mesh node becomes a scene root beside the hips, so no bone's translation moves it. The
    // first one is node 17, right after the chain.
    j["scenes"][0]["nodes"].push_back(j["nodes"].size() - 1);
    return mesh;
}

std::vector<std::uint8_t> GlbBuilder::Build() { return BuildGlb(parts_); }

} // namespace VrmParseTest
