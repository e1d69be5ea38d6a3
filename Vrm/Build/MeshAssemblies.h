#pragma once

#include "Vrm/Build/MeshAssembly.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Engine {
class WorkerPool;
}
namespace Vrm {
struct VrmDocument;
struct VrmMesh;
} // namespace Vrm

namespace Vrm::Build {

// Every shown mesh of a document assembled on the worker pool from the moment the parse has read
// the whole document, while it frees what it read it with and the build is scheduled: the meshes
// are then ready about when the build starts. Each is assembled with the skin of the first node
// that shows it, which is the build's first job for the mesh; a build claims each once. A mesh
// that only one (mesh, skin) pair shows gives its arrays to its assembly, which then copies
// nothing: the document keeps its primitives' materials but no vertices or indices for it, so
// the document builds one avatar. Thread-safe.
class MeshAssemblies {
public:
    // The document must stay as it is from now on; the jobs hold it.
    static std::shared_ptr<MeshAssemblies> Start(Engine::WorkerPool& pool, std::shared_ptr<VrmDocument> document);

    explicit MeshAssemblies(std::size_t count);
    MeshAssemblies(const MeshAssemblies&) = delete;
    MeshAssemblies& operator=(const MeshAssemblies&) = delete;

    // The error text is empty on success.
    using Then = std::function<void(AssembledMesh mesh, std::string error)>;
    // Hands the mesh assembled with `skin` to `then` once done: on the worker that assembled it,
    // or at once on this thread when it is done already. False when there is no such assembly
    // here (another skin, claimed before, dropped): the caller assembles it itself.
    bool Claim(int mesh, int skin, Then then);
    // Assemblies nobody has claimed: those not yet begun are skipped, finished ones freed.
    void DropUnclaimed();
    // Assemblies not yet begun hand their claimants an error instead.
    void Cancel() { cancelled_.store(true); }

private:
    enum class State { Pending, Done, Claimed, Dropped };
    struct Slot {
        State state = State::Dropped;
        int skin = -1;
        std::unique_ptr<VrmMesh> taken; // the mesh's arrays, given to this assembly
        AssembledMesh result;
        std::string error;
        Then then;
    };
    void Assemble(std::size_t mesh, const VrmDocument& document, Engine::WorkerPool& pool);

    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<Slot> slots_;
};

} // namespace Vrm::Build
