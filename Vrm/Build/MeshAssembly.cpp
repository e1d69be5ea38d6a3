#include "Vrm/Build/MeshAssembly.h"

#include "Vrm/Parse/VrmMesh.h"
#include "Vrm/Parse/VrmSkin.h"

#include "Engine/Rendering/Mesh.h"

#include <stdexcept>
#include <string>

namespace Vrm::Build {

namespace {

// Smooth normals of one vertex buffer from the primitives that use it.
std::vector<glm::vec3> SmoothNormals(const VrmMesh& mesh, int vertexData) {
    const auto& positions = mesh.vertexData[static_cast<std::size_t>(vertexData)].positions;
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (const VrmPrimitive& p : mesh.primitives) {
        if (p.vertexData != vertexData) continue;
        for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3) {
            const std::uint32_t a = p.indices[i], b = p.indices[i + 1], c = p.indices[i + 2];
            if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
            // Left-handed axes with counter-clockwise fronts: the outward normal is (c - a) x (b - a).
            const glm::vec3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (auto& n : normals) {
        const float length = glm::length(n);
        n = length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return normals;
}

// Appends `part` (or `count` fallbacks when it is empty) to `all`, when any buffer has the array.
template <class T> void Append(std::vector<T>& all, const std::vector<T>& part, std::size_t count, const T& fallback) {
    if (part.empty()) all.insert(all.end(), count, fallback);
    else all.insert(all.end(), part.begin(), part.end());
}

template <class Get> bool AnyHas(const VrmMesh& mesh, Get get) {
    for (const auto& v : mesh.vertexData)
        if (!get(v).empty()) return true;
    return false;
}

} // namespace

AssembledMesh AssembleMesh(const VrmMesh& source, const VrmSkin* skin, bool normalMapped) {
    std::vector<std::size_t> firstVertex;
    std::size_t total = 0;
    for (const auto& v : source.vertexData) {
        firstVertex.push_back(total);
        total += v.positions.size();
    }
    if (total > std::size_t(0xFFFFFFFFu)) throw std::invalid_argument("mesh " + source.name + " has too many vertices");

    const bool hasNormals = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.normals; });
    const bool hasTangents = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.tangents; });
    const bool hasUv = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.uv0; });
    const bool hasColors = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.colors; });
    const bool skinned = skin && AnyHas(
                                     source, [](const VrmVertexData& v) -> const auto& { return v.weights; });

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> tangents, colors, weights;
    std::vector<glm::vec2> uv;
    std::vector<glm::u16vec4> joints;
    positions.reserve(total);
    for (std::size_t d = 0; d < source.vertexData.size(); ++d) {
        const VrmVertexData& v = source.vertexData[d];
        const std::size_t n = v.positions.size();
        positions.insert(positions.end(), v.positions.begin(), v.positions.end());
        if (hasNormals)
            Append(normals, v.normals.empty() ? SmoothNormals(source, int(d)) : v.normals, n, glm::vec3(0, 1, 0));
        if (hasTangents) Append(tangents, v.tangents, n, glm::vec4(1, 0, 0, 1));
        if (hasUv) Append(uv, v.uv0, n, glm::vec2(0.0f));
        if (hasColors) Append(colors, v.colors, n, glm::vec4(1.0f));
        if (skinned) {
            // A buffer without weights follows the skin's first joint.
            Append(joints, v.joints.size() == n ? v.joints : std::vector<glm::u16vec4>{}, n, glm::u16vec4(0));
            Append(weights, v.weights.size() == n ? v.weights : std::vector<glm::vec4>{}, n, glm::vec4(1, 0, 0, 0));
        }
    }

    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetName(source.name);
    mesh->SetPositions(std::move(positions));
    if (hasNormals) mesh->SetNormals(std::move(normals));
    if (hasTangents) mesh->SetTangents(std::move(tangents));
    if (hasUv) mesh->SetUv(std::move(uv));
    if (hasColors) mesh->SetColors(std::move(colors));
    if (skinned) {
        mesh->SetBoneWeights(std::move(joints), std::move(weights));
        std::vector<glm::mat4> bindPoses = skin->inverseBindMatrices;
        bindPoses.resize(skin->joints.size(), glm::mat4(1.0f));
        mesh->SetBindPoses(std::move(bindPoses));
    }

    AssembledMesh result;
    std::vector<std::uint32_t> indices;
    for (const VrmPrimitive& p : source.primitives) {
        if (p.vertexData < 0 || static_cast<std::size_t>(p.vertexData) >= source.vertexData.size())
            throw std::invalid_argument("a primitive of mesh " + source.name + " has no vertex buffer");
        const auto offset = static_cast<std::uint32_t>(firstVertex[static_cast<std::size_t>(p.vertexData)]);
        indices.assign(p.indices.begin(), p.indices.end());
        for (auto& i : indices) i += offset;
        mesh->AddSubMesh(indices);
        result.subMeshMaterials.push_back(p.material);
    }

    for (std::size_t t = 0; t < source.morphTargetCount; ++t) {
        Engine::BlendShape shape;
        bool anyPositions = false, anyNormals = false;
        for (const auto& v : source.vertexData) {
            if (t >= v.morphTargets.size()) continue;
            if (shape.name.empty()) shape.name = v.morphTargets[t].name;
            anyPositions |= !v.morphTargets[t].positions.empty();
            anyNormals |= !v.morphTargets[t].normals.empty();
        }
        for (const auto& v : source.vertexData) {
            const std::size_t n = v.positions.size();
            const VrmMorphTarget* target = t < v.morphTargets.size() ? &v.morphTargets[t] : nullptr;
            static const std::vector<glm::vec3> none;
            if (anyPositions) Append(shape.deltaPositions, target ? target->positions : none, n, glm::vec3(0.0f));
            if (anyNormals) Append(shape.deltaNormals, target ? target->normals : none, n, glm::vec3(0.0f));
        }
        if (shape.name.empty()) shape.name = "morph" + std::to_string(t);
        mesh->AddBlendShape(std::move(shape));
    }

    if (!hasNormals) mesh->RecalculateNormals();
    if (normalMapped && !hasTangents) mesh->RecalculateTangents();
    // Built now so the main thread does not pay for them at the first draw.
    if (skinned) mesh->BoneBounds();
    if (mesh->BlendShapeCount() > 0) mesh->Morphs();
    result.mesh = std::move(mesh);
    return result;
}

} // namespace Vrm::Build
