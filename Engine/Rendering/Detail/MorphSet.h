#pragma once

#include "Engine/Math/Types.h"

#include <cstdint>
#include <vector>

namespace Engine {
class Mesh;
class WorkerPool;
} // namespace Engine

namespace Engine::Detail {

struct MorphDelta {
    std::uint32_t vertex;
    Vector3 position;
    Vector3 normal;
};

// A mesh's blend shapes without their zero deltas: a face's shapes move a small part of the
// mesh, so blending walks only that part.
struct MorphSet {
    // With a pool, the shapes are sifted side by side on its free workers.
    explicit MorphSet(const Mesh& mesh, WorkerPool* pool = nullptr);

    std::vector<std::vector<MorphDelta>> shapes;
    // Sorted vertices that some shape moves, and their range [first, end).
    std::vector<std::uint32_t> affected;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};

} // namespace Engine::Detail
