/*
 * Keeps a renderer in its runtime's render list from construction to destruction and picks the
 * material and world box for its mesh. SetMesh stores the mesh before it calls the MeshChanged
 * hook, so an override already reads the new one.
 */
#include "Engine/Rendering/Renderer.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Detail/RenderLists.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"

namespace Engine {

Renderer::Renderer(SceneObject& owner) : Component(owner) {
    Detail::RenderLists::Of(GetRuntime()).renderers.push_back(this);
}

Renderer::~Renderer() { Detail::RenderLists::Remove(Detail::RenderLists::Of(GetRuntime()).renderers, this); }

void Renderer::SetMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    MeshChanged();
}

Material* Renderer::MaterialFor(int subMesh) const {
    if (materials_.empty()) return nullptr;
    // With two materials, submesh 5 gets min(5, 1) = slot 1; the empty check above keeps size() -
    // 1 from wrapping.
    std::size_t i = std::min(static_cast<std::size_t>(subMesh), materials_.size() - 1);
    return materials_[i].get();
}

Bounds Renderer::Bounds() const {
    if (!mesh_) return {GetTransform().Position(), Vector3(0)};
    return mesh_->LocalBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

} // namespace Engine
