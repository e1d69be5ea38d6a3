#pragma once

#include "Vrm/Build/CpuStage.h"
#include "Vrm/Build/MeshAssembly.h"

#include "Engine/Core/Ref.h"

#include <memory>
#include <vector>

namespace Engine {
class Material;
class Renderer;
class Runtime;
class SceneObject;
class Texture2D;
} // namespace Engine

namespace Vrm::Build {

// Everything one build made, indexed like the document. The import context owns it.
struct BuiltAssets {
    Engine::Ref<Engine::SceneObject> root;
    std::vector<Engine::Ref<Engine::SceneObject>> nodes; // by document node
    // By document texture, the colour (sRGB) uploads first, then the data (linear) ones; null:
    // none made.
    std::vector<std::shared_ptr<Engine::Texture2D>> textures;
    std::vector<std::shared_ptr<Engine::Material>> materials; // by document material
    std::shared_ptr<Engine::Material> defaultMaterial;
    std::vector<CpuStage::MeshJob> meshJobs;
    std::vector<AssembledMesh> meshes; // by mesh job; an empty mesh where the job failed
    std::vector<Engine::Ref<Engine::Renderer>> renderers;

    // The job of a (mesh, skin) pair; -1 when there is none.
    int MeshSlot(int mesh, int skin) const;

    // Removes the renderers at once (they own GL buffers of their own), frees the GL side of
    // every mesh and texture now, drops the materials, and destroys the root at the end of the
    // frame. Returns the meshes, whose arrays are left for the caller to free (off the main
    // thread if it likes). Safe to call more than once.
    std::vector<AssembledMesh> Release(Engine::Runtime& runtime);
};

} // namespace Vrm::Build
