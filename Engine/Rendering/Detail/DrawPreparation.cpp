/*
 * Fills one renderer's draw data from its mesh and transform, stopping early when there is no mesh
 * or no GPU copy of it. A skinned renderer then passes through SkinnedDraw, whose result decides
 * whether it draws.
 */
#include "Engine/Rendering/Detail/DrawPreparation.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Detail/DrawData.h"
#include "Engine/Rendering/Detail/MeshGpu.h"
#include "Engine/Rendering/Detail/SkinnedDraw.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

namespace Engine::Detail {

bool PrepareDraw(DeviceCore& core, Renderer& renderer, DrawData& out) {
    const std::shared_ptr<Mesh>& mesh = renderer.GetMesh();
    if (!mesh) return false;
    MeshGpu* gpu = mesh->PrepareGpu();
    if (!gpu) return false;
    out.renderer = &renderer;
    out.mesh = mesh.get();
    out.vao = gpu->VertexArray();
    out.boneTexture = 0;
    out.model = renderer.GetTransform().LocalToWorldMatrix();
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling by (2, 1, 1)
    // gives (0.5, 1, 1).
    out.normalMatrix = glm::transpose(glm::inverse(glm::mat3(out.model)));
    out.center = Vector3(out.model * Vector4(mesh->LocalBounds().center, 1.0f));
    if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(&renderer)) return SkinnedDraw::Prepare(core, *skinned, out);
    return true;
}

} // namespace Engine::Detail
