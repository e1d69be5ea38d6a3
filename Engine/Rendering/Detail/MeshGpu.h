#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {
class Mesh;
}

namespace Engine::Detail {

struct DeviceCore;
class GlState;

// The GL buffers of one mesh upload: positions and normals interleaved (the part morphing
// replaces), the other attributes interleaved, indices, and a vertex array over them.
//
// The buffers fill in pieces (Advance), so that a large mesh can spread its upload over frames:
// a piece gives one buffer its storage, which the software rasteriser zeroes and so costs most,
// or writes part of its data.
class MeshGpu {
public:
    // Makes the GL objects; the buffers get their storage and data from Advance.
    MeshGpu(DeviceCore& core, const Mesh& mesh, std::uint32_t generation);

    // The next piece, writing up to `bytes` of data. True once every buffer is complete.
    bool Advance(DeviceCore& core, const Mesh& mesh, std::size_t bytes);
    bool Complete() const { return buffer_ == BufferCount; }
    // Bytes of storage the next piece makes (0 when it writes data).
    std::size_t NextStorage() const;

    GLuint VertexArray() const { return vao_.Name(); }
    // Each upload has a new generation, so renderers with vertex arrays of their own rebuild them.
    std::uint32_t Generation() const { return generation_; }
    // Points the bound vertex array at `positions` (interleaved position and normal, 24 bytes a
    // vertex) and at this mesh's other attributes and indices.
    void SetupVertexArray(GlState& state, GLuint positions) const;

private:
    enum Buffer : int { Positions, Attributes, Indices, BufferCount };
    std::size_t ElementBytes(int buffer) const;
    std::size_t ElementCount(int buffer) const;
    // Interleaves elements [first, first + count) of `buffer` into scratch_.
    const void* Interleave(const Mesh& mesh, int buffer, std::size_t first, std::size_t count);

    GlObject positions_;
    GlObject attributes_;
    GlObject indices_;
    GlObject vao_;
    std::uint32_t generation_;
    std::size_t vertices_ = 0;
    std::size_t indexCount_ = 0;
    GLsizei stride_ = 0;
    int tangentOffset_ = -1;
    int colorOffset_ = -1;
    int jointsOffset_ = -1;
    int weightsOffset_ = -1;
    // Progress: the buffer being filled, whether it has storage, and the elements written.
    int buffer_ = Positions;
    bool allocated_ = false;
    std::size_t written_ = 0;
    std::vector<std::uint8_t> scratch_;
};

} // namespace Engine::Detail
