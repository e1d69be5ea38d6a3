/*
 * Finds a mesh job by its pair and takes a build apart, renderers first and root last.
 */
#include "Vrm/Build/BuiltAssets.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/Renderer.h"
#include "Engine/Rendering/Texture2D.h"

#include <utility>

namespace Vrm::Build {

// A linear search: with jobs (0, -1) and (0, 2), the pair (0, 2) gives 1.
int BuiltAssets::MeshSlot(int mesh, int skin) const {
    for (std::size_t i = 0; i < meshJobs.size(); ++i)
        if (meshJobs[i].mesh == mesh && meshJobs[i].skin == skin) return static_cast<int>(i);
    return -1;
}

std::vector<AssembledMesh> BuiltAssets::Release(Engine::Runtime& runtime) {
    for (auto& renderer : renderers)
        if (Engine::Renderer* r = renderer.Get()) runtime.DestroyImmediate(*r);
    renderers.clear();
    for (auto& m : meshes)
        if (m.mesh) m.mesh->DestroyGpu();
    for (auto& t : textures)
        if (t) t->Destroy();
    textures.clear();
    materials.clear();
    defaultMaterial.reset();
    if (Engine::SceneObject* r = root.Get()) runtime.Destroy(*r);
    root.Reset();
    nodes.clear();
    // The exchange leaves the member empty, so a second call has no mesh to free and returns none.
    return std::exchange(meshes, {});
}

} // namespace Vrm::Build
