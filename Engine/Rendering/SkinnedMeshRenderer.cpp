/*
 * Keeps the blend shape weights in step with the mesh, raises morphDirty_ when they change, and
 * computes the world box of the pose from the bones. Drawing is left to draw_, whose class is a
 * friend and can reach the weights and the flag. A new mesh starts all weights at zero, while
 * SyncWeights only fits their number to the mesh.
 */
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Detail/SkinnedDraw.h"
#include "Engine/Rendering/Mesh.h"

namespace Engine {

SkinnedMeshRenderer::SkinnedMeshRenderer(SceneObject& owner)
    : Renderer(owner), draw_(std::make_unique<Detail::SkinnedDraw>()) {}
// Defined here because unique_ptr can delete only a complete type, and the header merely declares
// SkinnedDraw.
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

void SkinnedMeshRenderer::MeshChanged() {
    const auto& mesh = GetMesh();
    weights_.assign(mesh ? static_cast<std::size_t>(mesh->BlendShapeCount()) : 0, 0.0f);
    morphDirty_ = true;
    draw_->MeshChanged();
}

int SkinnedMeshRenderer::BlendShapeCount() const { return GetMesh() ? GetMesh()->BlendShapeCount() : 0; }

void SkinnedMeshRenderer::SyncWeights() {
    // Shapes added to the mesh after it was set keep the weights already given.
    std::size_t count = static_cast<std::size_t>(BlendShapeCount());
    if (weights_.size() != count) {
        weights_.resize(count, 0.0f);
        morphDirty_ = true;
    }
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    SyncWeights();
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size()) return;
    float& w = weights_[static_cast<std::size_t>(index)];
    if (w == weight) return;
    w = weight;
    morphDirty_ = true;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    // A const read cannot sync: a shape added since the last sync reads 0, the weight the sync
    // will give it.
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size()) return 0.0f;
    return weights_[static_cast<std::size_t>(index)];
}

Matrix4 SkinnedMeshRenderer::BoneWorld(std::size_t i) const {
    SceneObject* bone = i < bones_.size() ? bones_[i].Get() : nullptr;
    return bone ? bone->GetTransform().LocalToWorldMatrix() : GetTransform().LocalToWorldMatrix();
}

Bounds SkinnedMeshRenderer::Bounds() const {
    const auto& mesh = GetMesh();
    if (!mesh || !mesh->IsSkinned() || bones_.empty()) return Renderer::Bounds();
    const auto& boxes = mesh->BoneBounds();
    bool any = false;
    Engine::Bounds result;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        // A box with a negative extent encloses nothing and must stay out of the union.
        if (boxes[b].extents.x < 0) continue;
        Engine::Bounds world = boxes[b].Transformed(BoneWorld(b));
        // The first box replaces the default one, which would otherwise be joined into the result.
        if (any) result.Encapsulate(world);
        else result = world;
        any = true;
    }
    return any ? result : Renderer::Bounds();
}

} // namespace Engine
