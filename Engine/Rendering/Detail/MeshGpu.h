#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <cstdint>

namespace Engine {
class Mesh;
}

namespace Engine::Detail {

struct DeviceCore;
class GlState;

// The GL buffers of one mesh upload: positions and normals interleaved (the part morphing
// replaces), the other attributes interleaved, indices, and a vertex array over them.
class MeshGpu {
public:
    MeshGpu(DeviceCore& core, const Mesh& mesh, std::uint32_t generation);

    GLuint VertexArray() const { return vao_.Name(); }
    // Each upload has a new generation, so renderers with vertex arrays of their own rebuild them.
    std::uint32_t Generation() const { return generation_; }
    // Points the bound vertex array at `positions` (interleaved position and normal, 24 bytes a
    // vertex) and at this mesh's other attributes and indices.
    void SetupVertexArray(GlState& state, GLuint positions) const;

private:
    GlObject positions_;
    GlObject attributes_;
    GlObject indices_;
    GlObject vao_;
    std::uint32_t generation_;
    GLsizei stride_ = 0;
    int tangentOffset_ = -1;
    int colorOffset_ = -1;
    int jointsOffset_ = -1;
    int weightsOffset_ = -1;
};

} // namespace Engine::Detail
