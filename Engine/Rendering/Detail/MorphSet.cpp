/*
 * Turns a mesh's dense blend shapes into sparse lists of deltas, then works out which vertices
 * they touch. The sifting comes first, one list per shape, on the pool's workers or in a plain
 * loop. The merge into `affected`, `first` and `end` follows on the calling thread, since it reads
 * the finished lists of all shapes.
 */
#include "Engine/Rendering/Detail/MorphSet.h"

#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/Mesh.h"

#include <exception>
#include <mutex>

namespace Engine::Detail {

MorphSet::MorphSet(const Mesh& mesh, WorkerPool* pool) {
    shapes.resize(static_cast<std::size_t>(mesh.BlendShapeCount()));
    // A pool's helper must not throw: the failure (out of memory) is thrown here once all are done.
    std::exception_ptr failure;
    std::mutex failureMutex;
    // Calls may run side by side without locking the lists: `shapes` already has its final size,
    // and each call writes only to slot `s`.
    auto sift = [&](int s) {
        try {
            const BlendShape& shape = mesh.GetBlendShape(s);
            auto& out = shapes[static_cast<std::size_t>(s)];
            auto moves = [&](std::size_t v) {
                return !(shape.deltaPositions.empty() || shape.deltaPositions[v] == Vector3(0)) ||
                       !(shape.deltaNormals.empty() || shape.deltaNormals[v] == Vector3(0));
            };
            // Counted first, so that the list is allocated once: a face's shapes can move thousands of vertices each.
            std::size_t count = 0;
            for (std::size_t v = 0; v < mesh.VertexCount(); ++v) count += moves(v) ? 1u : 0u;
            out.reserve(count);
            for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
                if (!moves(v)) continue;
                out.push_back({static_cast<std::uint32_t>(v),
                               shape.deltaPositions.empty() ? Vector3(0) : shape.deltaPositions[v],
                               shape.deltaNormals.empty() ? Vector3(0) : shape.deltaNormals[v]});
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            // When several shapes fail, the last one to take the lock decides which exception is
            // rethrown.
            failure = std::current_exception();
        }
    };
    if (pool) pool->ForEach(mesh.BlendShapeCount(), sift);
    else
        for (int s = 0; s < mesh.BlendShapeCount(); ++s) sift(s);
    if (failure) std::rethrow_exception(failure);
    // Flags remove duplicates, and reading them in index order sorts the result: shapes moving {2,
    // 7} and {2, 5} give {2, 5, 7}, `first` 2 and `end` 8.
    std::vector<bool> moved(mesh.VertexCount(), false);
    for (const auto& shape : shapes)
        for (const MorphDelta& delta : shape) moved[delta.vertex] = true;
    for (std::size_t v = 0; v < moved.size(); ++v)
        if (moved[v]) affected.push_back(static_cast<std::uint32_t>(v));
    if (!affected.empty()) {
        first = affected.front();
        end = affected.back() + 1;
    }
}

} // namespace Engine::Detail
