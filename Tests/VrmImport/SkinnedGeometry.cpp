/*
 * Works out on the CPU where vertices end up in world space. WorldVertex does the skinning,
 * reading the bone transforms as they stand at the call, and the other two functions only choose
 * which vertices to give it. Morph deltas are never added to a position, so results follow the
 * pose but not an active expression.
 */
#include "SkinnedGeometry.h"

#include "Vrm/BlendShapeProxy.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <limits>

namespace VrmImportTests {

Engine::Vector3 WorldVertex(const Engine::SkinnedMeshRenderer& renderer, std::size_t v) {
    const Engine::Mesh& mesh = *renderer.GetMesh();
    const Engine::Vector4 p(mesh.Positions()[v], 1.0f);
    if (!mesh.IsSkinned() || renderer.Bones().empty())
        return Engine::Vector3(renderer.GetTransform().LocalToWorldMatrix() * p);
    Engine::Vector3 sum(0.0f);
    for (int k = 0; k < 4; ++k) {
        const float w = mesh.BoneWeights()[v][k];
        // Skipping before the lookup means an unused slot's bone index is never read.
        if (w == 0.0f) continue;
        const std::size_t bone = mesh.BoneIndices()[v][k];
        const Engine::SceneObject* object = renderer.Bones()[bone].Get();
        // A bone whose object is gone follows the renderer's own transform instead.
        const Engine::Matrix4 world =
            object ? object->GetTransform().LocalToWorldMatrix() : renderer.GetTransform().LocalToWorldMatrix();
        // The bind pose takes p from mesh space to bone space, then the bone's matrix takes it to
        // world space. The sum is not divided by the total weight, so weights must already add up
        // to 1.
        sum += w * Engine::Vector3(world * mesh.BindPoses()[bone] * p);
    }
    return sum;
}

Engine::Bounds WorldVertexBox(const Engine::SkinnedMeshRenderer& renderer) {
    // Inverted start values let the first vertex set both corners.
    Engine::Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    const Engine::Mesh& mesh = *renderer.GetMesh();
    // Going through the indices leaves out vertices that no primitive uses.
    for (std::uint32_t i : mesh.Indices()) {
        const Engine::Vector3 p = WorldVertex(renderer, i);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Engine::Bounds::FromMinMax(lo, hi);
}

std::vector<Engine::Vector3> VerticesMovedBy(const Engine::SceneObject& avatarRoot, Vrm::BlendShapePreset preset) {
    std::vector<Engine::Vector3> result;
    const auto* proxy = avatarRoot.GetComponent<Vrm::BlendShapeProxy>();
    if (!proxy) return result;
    for (std::size_t g = 0; g < proxy->GroupCount(); ++g) {
        const auto& group = proxy->GetGroup(g);
        if (group.preset != preset) continue;
        for (const auto& bind : group.morphs)
            for (const auto& ref : bind.renderers) {
                const Engine::SkinnedMeshRenderer* renderer = ref.Get();
                if (!renderer) continue;
                const auto& deltas = renderer->GetMesh()->GetBlendShape(bind.morphIndex).deltaPositions;
                // Weights are percentages: a delta of 0.004 at weight 50 moves 0.002 and is kept,
                // at weight 20 it moves 0.0008 and is dropped. A vertex moved by two binds is
                // listed twice.
                for (std::size_t v = 0; v < deltas.size(); ++v)
                    if (glm::length(deltas[v]) * bind.weight / 100.0f > 0.001f)
                        result.push_back(WorldVertex(*renderer, v));
            }
    }
    return result;
}

} // namespace VrmImportTests
