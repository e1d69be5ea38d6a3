/*
 * Assembles a document's shown meshes as pool jobs before the build asks for them. Start scans the
 * nodes to choose one skin per mesh, moves out the arrays of meshes shown with a single skin, and
 * queues an Assemble for each. Assemble and Claim meet in the mesh's slot under the mutex: an
 * early claim leaves its callback for the worker, a late one takes the stored result. Callbacks
 * run with the mutex released. Slots begin as Dropped, so a mesh that no node shows can never be
 * claimed.
 */
#include "Vrm/Build/MeshAssemblies.h"

#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm::Build {

namespace {

// The mesh's vertices and indices moved out; the document keeps the rest.
std::unique_ptr<VrmMesh> Take(VrmMesh& mesh) {
    auto taken = std::make_unique<VrmMesh>();
    taken->name = mesh.name;
    taken->morphTargetCount = mesh.morphTargetCount;
    taken->vertexData = std::move(mesh.vertexData);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    mesh.vertexData.clear();
    for (VrmPrimitive& p : mesh.primitives) {
        taken->primitives.push_back({p.vertexData, std::move(p.indices), p.material});
        p.indices.clear();
    }
    return taken;
}

} // namespace

std::shared_ptr<MeshAssemblies> MeshAssemblies::Start(Engine::WorkerPool& pool, std::shared_ptr<VrmDocument> document) {
    auto assemblies = std::make_shared<MeshAssemblies>(document->meshes.size());
    // Holds 0, 1 or 2, where 2 means several. If nodes show a mesh with skins 0, 0 and 1, the
    // first sets 1, the second changes nothing and the third sets 2, while the slot keeps skin 0.
    // The arrays of such a mesh stay in the document for the other skin's assembly.
    std::vector<int> pairs(document->meshes.size(), 0); // (mesh, skin) pairs that show each mesh
    for (std::size_t n = 0; n < document->nodes.size(); ++n) {
        const VrmNode& node = document->nodes[n];
        if (node.mesh < 0 || document->meshes[static_cast<std::size_t>(node.mesh)].primitives.empty()) continue;
        Slot& slot = assemblies->slots_[static_cast<std::size_t>(node.mesh)];
        if (slot.state == State::Dropped) {
            slot.state = State::Pending;
            slot.skin = node.skin;
            pairs[static_cast<std::size_t>(node.mesh)] = 1;
        } else if (slot.skin != node.skin) {
            pairs[static_cast<std::size_t>(node.mesh)] = 2;
        }
    }
    for (std::size_t mesh = 0; mesh < pairs.size(); ++mesh) {
        if (pairs[mesh] == 0) continue;
        // Jobs queued earlier may already be reading the document. Each reads only its own mesh,
        // the skins and the materials, so another mesh's arrays can be moved out here, but this
        // mesh's must be moved before its own job is queued.
        if (pairs[mesh] == 1) assemblies->slots_[mesh].taken = Take(document->meshes[mesh]);
        pool.Submit([assemblies, document = std::shared_ptr<const VrmDocument>(document), mesh, &pool] {
            assemblies->Assemble(mesh, *document, pool);
        });
    }
    return assemblies;
}

MeshAssemblies::MeshAssemblies(std::size_t count) : slots_(count) {}

void MeshAssemblies::Assemble(std::size_t mesh, const VrmDocument& document, Engine::WorkerPool& pool) {
    int skin = -1;
    std::unique_ptr<VrmMesh> taken;
    {
        std::lock_guard lock(mutex_);
        if (slots_[mesh].state == State::Dropped) return;
        skin = slots_[mesh].skin;
        taken = std::move(slots_[mesh].taken);
    }
    AssembledMesh result;
    std::string error;
    if (cancelled_.load()) {
        error = "cancelled";
    } else {
        result = TryAssembleMesh(document, static_cast<int>(mesh), skin, &pool, error, taken.get());
    }
    Then then;
    {
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[mesh];
        if (slot.state == State::Dropped) return;
        if (slot.state == State::Pending) {
            slot.result = std::move(result);
            slot.error = std::move(error);
            slot.state = State::Done;
            return;
        }
        then = std::move(slot.then); // claimed while assembling
    }
    then(std::move(result), std::move(error));
}

bool MeshAssemblies::Claim(int mesh, int skin, Then then) {
    AssembledMesh result;
    std::string error;
    {
        std::lock_guard lock(mutex_);
        if (mesh < 0 || static_cast<std::size_t>(mesh) >= slots_.size()) return false;
        Slot& slot = slots_[static_cast<std::size_t>(mesh)];
        // A mesh that was never shown has skin -1 too, so a claim without a skin gets past this
        // test; the Dropped state below then refuses it.
        if (slot.skin != skin) return false;
        switch (slot.state) {
        case State::Pending:
            slot.state = State::Claimed;
            slot.then = std::move(then);
            return true;
        case State::Done:
            slot.state = State::Claimed;
            result = std::move(slot.result);
            error = std::move(slot.error);
            break;
        case State::Claimed:
        case State::Dropped: return false;
        }
    }
    // Runs on the claiming thread before Claim returns, with the lock released so that the
    // callback may claim or drop other meshes.
    then(std::move(result), std::move(error));
    return true;
}

void MeshAssemblies::DropUnclaimed() {
    std::vector<AssembledMesh> freed; // freed outside the lock
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_) {
        if (slot.state == State::Done) freed.push_back(std::move(slot.result));
        if (slot.state != State::Claimed) slot.state = State::Dropped;
    }
}

} // namespace Vrm::Build
