#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "Vrm/Parse/AccessorView.h"
#include "Vrm/Parse/AxisConversion.h"
#include "Vrm/Parse/VrmMesh.h"

namespace Vrm {

struct MorphTargetSource {
    std::optional<AccessorView> position, normal, tangent;
};

// One glTF primitive with its accessors resolved and their element types checked.
struct PrimitiveSource {
    int mode = 4;
    int material = -1;
    std::optional<AccessorView> indices;
    std::optional<AccessorView> position, normal, tangent, uv0, color0, joints0, weights0;
    std::vector<MorphTargetSource> targets;
    // Accessor indices of every vertex stream; primitives with equal keys share vertex data.
    std::vector<int> vertexKey;
};

struct MeshSource {
    std::string name;
    std::vector<PrimitiveSource> primitives;
    std::vector<std::string> targetNames;
    std::vector<double> defaultWeights;
    Axis::Mirror mirror = Axis::Mirror::Z;
};

// Caps what hostile files can make the importer allocate. Meshes decoding at once share one.
struct DecodeBudget {
    std::atomic<std::size_t> remainingBytes;
    void Spend(std::size_t bytes);
};

struct DecodedMesh {
    VrmMesh mesh;
    int maxJoint = -1; // highest joint index with a non-zero weight
};

// Decodes, converts to engine axes and triangulates one mesh. Throws ImportError for data that
// contradicts itself (index past the vertices, morph target of another size); skips
// non-triangle primitives with a warning.
DecodedMesh DecodeMesh(const MeshSource& source, int meshIndex, DecodeBudget& budget,
                       std::vector<std::string>& warnings);

} // namespace Vrm
