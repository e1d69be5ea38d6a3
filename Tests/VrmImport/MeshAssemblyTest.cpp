#include "ImportFixture.h"

#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/Mesh.h"
#include "Vrm/Build/MeshAssemblies.h"
#include "Vrm/Build/MeshAssembly.h"
#include "Vrm/Parse/ParseGlb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace VrmImportTests {
namespace {

using Vrm::VrmDocument;
using Vrm::VrmMesh;
using Vrm::Build::AssembledMesh;

// The (mesh, skin) pairs a build assembles, in its order.
std::vector<std::pair<int, int>> ShownPairs(const VrmDocument& doc) {
    std::vector<std::pair<int, int>> pairs;
    for (const auto& node : doc.nodes) {
        const std::pair<int, int> pair{node.mesh, node.skin};
        if (node.mesh < 0 || doc.meshes[std::size_t(node.mesh)].primitives.empty()) continue;
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    }
    return pairs;
}

// `part` (or `fallback` for each vertex when it is empty) at `offset` of `all`.
template <class T>
void ExpectPart(const std::vector<T>& all, std::size_t offset, const std::vector<T>& part, std::size_t count,
                const T& fallback, const char* what) {
    ASSERT_LE(offset + count, all.size()) << what;
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(all[offset + i], part.empty() ? fallback : part[i]) << what << " of vertex " << i;
}

// The assembled mesh holds each vertex buffer of the source at its offset, each primitive's
// triangles as a submesh over it, and each morph target's deltas likewise.
void ExpectHoldsSource(const VrmMesh& source, const Vrm::VrmSkin* skin, const AssembledMesh& assembled) {
    const Engine::Mesh& mesh = *assembled.mesh;
    std::vector<std::size_t> first;
    std::size_t total = 0;
    for (const auto& v : source.vertexData) {
        first.push_back(total);
        total += v.positions.size();
    }
    ASSERT_EQ(mesh.VertexCount(), total);
    for (std::size_t d = 0; d < source.vertexData.size(); ++d) {
        const auto& v = source.vertexData[d];
        const std::size_t n = v.positions.size();
        ExpectPart(mesh.Positions(), first[d], v.positions, n, glm::vec3(0), "position");
        if (!v.normals.empty()) ExpectPart(mesh.Normals(), first[d], v.normals, n, glm::vec3(0), "normal");
        if (!v.uv0.empty()) ExpectPart(mesh.Uv(), first[d], v.uv0, n, glm::vec2(0), "uv");
        if (skin && !v.weights.empty()) {
            ExpectPart(mesh.BoneIndices(), first[d], v.joints, n, glm::u16vec4(0), "joints");
            ExpectPart(mesh.BoneWeights(), first[d], v.weights, n, glm::vec4(0), "weights");
        }
        for (std::size_t t = 0; t < source.morphTargetCount; ++t) {
            const auto& shape = mesh.GetBlendShape(int(t));
            EXPECT_EQ(shape.name, source.vertexData[0].morphTargets[t].name);
            if (!shape.deltaPositions.empty())
                ExpectPart(shape.deltaPositions, first[d], v.morphTargets[t].positions, n, glm::vec3(0),
                           "morph position");
            if (!shape.deltaNormals.empty())
                ExpectPart(shape.deltaNormals, first[d], v.morphTargets[t].normals, n, glm::vec3(0), "morph normal");
        }
    }
    const bool weighted = std::any_of(source.vertexData.begin(), source.vertexData.end(),
                                      [](const auto& v) { return !v.weights.empty(); });
    EXPECT_EQ(mesh.IsSkinned(), skin && weighted);
    if (skin) {
        EXPECT_EQ(mesh.BindPoses().size(), skin->joints.size());
    }
    ASSERT_EQ(mesh.SubMeshCount(), int(source.primitives.size()));
    ASSERT_EQ(mesh.BlendShapeCount(), int(source.morphTargetCount));
    for (std::size_t p = 0; p < source.primitives.size(); ++p) {
        const auto& primitive = source.primitives[p];
        const Engine::SubMesh sub = mesh.SubMeshes()[p];
        ASSERT_EQ(sub.indexCount, primitive.indices.size());
        for (std::size_t i = 0; i < primitive.indices.size(); ++i)
            ASSERT_EQ(mesh.Indices()[sub.indexStart + i],
                      primitive.indices[i] + first[std::size_t(primitive.vertexData)])
                << "primitive " << p << " index " << i;
        EXPECT_EQ(assembled.subMeshMaterials[p], primitive.material);
    }
}

void ExpectSameBounds(const Engine::Bounds& a, const Engine::Bounds& b) {
    EXPECT_EQ(a.center, b.center);
    EXPECT_EQ(a.extents, b.extents);
}

void ExpectSame(const AssembledMesh& a, const AssembledMesh& b) {
    const Engine::Mesh &x = *a.mesh, &y = *b.mesh;
    EXPECT_EQ(x.Name(), y.Name());
    EXPECT_EQ(x.Positions(), y.Positions());
    EXPECT_EQ(x.Normals(), y.Normals());
    EXPECT_EQ(x.Tangents(), y.Tangents());
    EXPECT_EQ(x.Uv(), y.Uv());
    EXPECT_EQ(x.Colors(), y.Colors());
    EXPECT_EQ(x.BoneIndices(), y.BoneIndices());
    EXPECT_EQ(x.BoneWeights(), y.BoneWeights());
    EXPECT_EQ(x.BindPoses(), y.BindPoses());
    EXPECT_EQ(x.Indices(), y.Indices());
    ASSERT_EQ(x.SubMeshCount(), y.SubMeshCount());
    for (int s = 0; s < x.SubMeshCount(); ++s) {
        EXPECT_EQ(x.SubMeshes()[std::size_t(s)].indexStart, y.SubMeshes()[std::size_t(s)].indexStart);
        EXPECT_EQ(x.SubMeshes()[std::size_t(s)].indexCount, y.SubMeshes()[std::size_t(s)].indexCount);
    }
    ASSERT_EQ(x.BlendShapeCount(), y.BlendShapeCount());
    for (int s = 0; s < x.BlendShapeCount(); ++s) {
        EXPECT_EQ(x.GetBlendShape(s).name, y.GetBlendShape(s).name);
        EXPECT_EQ(x.GetBlendShape(s).deltaPositions, y.GetBlendShape(s).deltaPositions);
        EXPECT_EQ(x.GetBlendShape(s).deltaNormals, y.GetBlendShape(s).deltaNormals);
    }
    ExpectSameBounds(x.LocalBounds(), y.LocalBounds());
    ASSERT_EQ(x.BoneBounds().size(), y.BoneBounds().size());
    for (std::size_t bone = 0; bone < x.BoneBounds().size(); ++bone)
        ExpectSameBounds(x.BoneBounds()[bone], y.BoneBounds()[bone]);
    EXPECT_EQ(a.subMeshMaterials, b.subMeshMaterials);
}

struct Sample {
    const char* name;
    std::filesystem::path path;
};

// Several vertex buffers in one mesh (the sample's face: five primitives with their own
// buffers and its morph targets), several primitives over one buffer with morph targets
// (Godette's face), a mesh shown by two nodes.
const Sample Samples[] = {
    {"sample avatar", SampleAvatarPath},
    {"Godette", GodettePath},
    {"shared mesh", FixtureDir / "blender-exporter-vrm1/4.5_blend_share_mesh_modified_and_non_modified_vrm1.vrm"},
};

// Assembled alone, on a pool and by the early assemblies (claimed as a build claims them, after
// a claim with another skin, which they leave to the claimant): every way holds the file's
// arrays where they belong, and all agree to the bit. The early ones take the arrays of a mesh
// that one (mesh, skin) pair shows, and leave those of one shown by two (here the first mesh,
// shown with another skin or none as well) for the second pair's own assembly.
TEST(MeshAssembly, EveryWayHoldsTheFilesArraysAndAgrees) {
    Engine::WorkerPool pool(4);
    for (const Sample& sample : Samples) {
        SCOPED_TRACE(sample.name);
        if (!std::filesystem::exists(sample.path)) {
            std::printf("fixture not found, case left out: %s\n", sample.path.c_str());
            continue;
        }
        const auto bytes = ReadFile(sample.path);
        auto doc = std::make_shared<VrmDocument>(Vrm::ParseGlb(bytes));
        const auto given = std::make_shared<VrmDocument>(Vrm::ParseGlb(bytes));
        const auto pairs = ShownPairs(*doc);
        ASSERT_FALSE(pairs.empty());
        const int twice = pairs[0].first, other = pairs[0].second >= 0 ? -1 : 0;
        for (auto* d : {doc.get(), given.get()}) {
            Vrm::VrmNode extra;
            extra.mesh = twice;
            extra.skin = other;
            d->nodes.push_back(extra);
        }
        const auto early = Vrm::Build::MeshAssemblies::Start(pool, given);
        for (const auto& [m, skin] : pairs) {
            SCOPED_TRACE("mesh " + std::to_string(m) + " skin " + std::to_string(skin));
            const VrmMesh& source = doc->meshes[std::size_t(m)];
            const auto* skinData = skin >= 0 ? &doc->skins[std::size_t(skin)] : nullptr;
            const AssembledMesh alone = Vrm::Build::AssembleMesh(*doc, m, skin);
            ExpectHoldsSource(source, skinData, alone);
            ExpectSame(Vrm::Build::AssembleMesh(*doc, m, skin, &pool), alone);

            EXPECT_FALSE(early->Claim(m, skin + 1, [](AssembledMesh, std::string) {}));
            std::atomic<bool> handed{false};
            AssembledMesh claimed;
            std::string error = "not handed";
            ASSERT_TRUE(early->Claim(m, skin, [&](AssembledMesh mesh, std::string e) {
                claimed = std::move(mesh);
                error = std::move(e);
                handed.store(true);
            }));
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!handed.load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(handed.load());
            ASSERT_EQ(error, "");
            ExpectSame(claimed, alone);
            EXPECT_FALSE(early->Claim(m, skin, [](AssembledMesh, std::string) {})); // once only
            EXPECT_EQ(given->meshes[std::size_t(m)].vertexData.empty(), m != twice);
        }
        EXPECT_FALSE(early->Claim(twice, other, [](AssembledMesh, std::string) {}));
        ExpectSame(Vrm::Build::AssembleMesh(*given, twice, other), Vrm::Build::AssembleMesh(*doc, twice, other));
    }
}

} // namespace
} // namespace VrmImportTests
