#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Mesh;
class WorkerPool;
} // namespace Engine

namespace Vrm {
struct VrmDocument;
struct VrmMesh;
struct VrmSkin;
} // namespace Vrm

namespace Vrm::Build {

// A file mesh as one engine mesh: its vertex buffers joined into one, one submesh per
// primitive, one blend shape per morph target.
struct AssembledMesh {
    std::shared_ptr<Engine::Mesh> mesh;
    std::vector<int> subMeshMaterials; // document material per submesh; -1 the default material
};

// CPU only (no GL call), so it runs on a worker thread. With a skin the vertices keep their
// joints and the skin's inverse bind matrices become the bind poses; without one the mesh is
// rigid. The renderer's lazily built tables (bone boxes, sparse morphs) are built here too.
// With `normalMapped` (a material of the mesh has a normal map) a mesh whose file gives no
// tangents gets them generated, as glTF asks. With a pool its free workers join in: the arrays,
// the morph targets and the tables are made side by side. Throws std::invalid_argument when the
// mesh's arrays do not fit together.
AssembledMesh AssembleMesh(const VrmMesh& source, const VrmSkin* skin, bool normalMapped = false,
                           Engine::WorkerPool* pool = nullptr);
// The same from a source given away: one vertex buffer, as the parse makes them, hands its arrays
// over instead of copying them (their pages need not be faulted in a second time).
AssembledMesh AssembleMesh(VrmMesh&& source, const VrmSkin* skin, bool normalMapped = false,
                           Engine::WorkerPool* pool = nullptr);
// The document's mesh `mesh` with its skin `skin` (-1: rigid), normal-mapped when a material
// that draws it has a normal map; from `taken` instead, when given, the mesh's arrays taken out
// of the document.
AssembledMesh AssembleMesh(const VrmDocument& document, int mesh, int skin, Engine::WorkerPool* pool = nullptr,
                           VrmMesh* taken = nullptr);
// The same for a worker's job, which must not throw: a failure leaves no mesh and its text in
// `error` (left empty on success).
AssembledMesh TryAssembleMesh(const VrmDocument& document, int mesh, int skin, Engine::WorkerPool* pool,
                              std::string& error, VrmMesh* taken = nullptr);

} // namespace Vrm::Build
