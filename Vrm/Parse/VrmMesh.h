#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

namespace Vrm {

// Morph deltas, in engine axes. Each array is empty (no delta) or has one entry per vertex.
struct VrmMorphTarget {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> tangents;
};

// A vertex buffer. Optional arrays are empty or have one entry per position.
struct VrmVertexData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents; // w is the bitangent sign, already flipped for engine axes
    std::vector<glm::vec2> uv0;      // glTF convention: origin at the top left
    std::vector<glm::vec4> colors;
    std::vector<glm::u16vec4> joints; // indices into the skin's joint list
    std::vector<glm::vec4> weights;   // each sums to 1
    // Exactly as many as the mesh has morph targets; missing ones are present and empty.
    std::vector<VrmMorphTarget> morphTargets;
};

// A triangle list over one vertex buffer, drawn with one material. Front faces are
// counter-clockwise on screen with the engine's projection, so the order is kept as stored.
struct VrmPrimitive {
    int vertexData = -1; // index into VrmMesh::vertexData
    std::vector<std::uint32_t> indices;
    int material = -1; // -1: the default material
};

struct VrmMesh {
    std::string name;
    // The parse makes one (none when no primitive is drawn): the file's vertex buffers one after
    // the other, primitives that share their accessors sharing a range, an attribute some of them
    // lack given its fallback there, as the engine's mesh takes them.
    std::vector<VrmVertexData> vertexData;
    std::vector<VrmPrimitive> primitives;
    std::size_t morphTargetCount = 0;
    std::vector<float> defaultMorphWeights; // empty or morphTargetCount entries (0..1)
};

} // namespace Vrm
