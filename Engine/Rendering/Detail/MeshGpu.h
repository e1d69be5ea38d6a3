#pragma once

#include "Engine/Rendering/Detail/GlObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::Detail {

struct DeviceCore;
struct MeshArrays;
class GlState;
class UploadQueue;

// The GL buffers of one mesh upload: positions and normals interleaved (the part morphing
// replaces), the other attributes interleaved, indices, and a vertex array over them.
//
// The buffers fill on the upload thread, or here in pieces (Advance), so that a large mesh can
// spread its upload over frames: a piece gives one buffer its storage, which the software
// rasteriser zeroes and so costs most, or writes part of its data. Both can share one upload:
// a buffer whose job the busy upload thread has not begun soon is taken back and done here.
class MeshGpu {
public:
    // Makes the buffers' names; they get their storage and data from Advance, or from the
    // upload thread after StartInBackground.
    MeshGpu(DeviceCore& core, const MeshArrays& arrays, std::uint32_t generation);
    // A background fill not begun is dropped; a running one ends on the orphaned buffer, which
    // the driver frees when the upload thread lets it go.
    ~MeshGpu();
    MeshGpu(const MeshGpu&) = delete;
    MeshGpu& operator=(const MeshGpu&) = delete;

    // Makes and fills every buffer on the upload thread, a job each (in any order), from
    // `arrays`, which the jobs keep until they end. The vertex array, which binds them in this
    // context, is made only once all are filled, as sharing between contexts asks.
    void StartInBackground(UploadQueue& uploads, std::shared_ptr<const MeshArrays> arrays);
    // True while what is left is the upload thread's: Advance then only checks.
    bool InBackground() const;

    // The next piece here, writing up to `bytes` of data, on the buffer being written or on the
    // last one the upload thread has not begun after TakeBackAfter (or could not fill: no
    // context, or stopped). True once every buffer is complete and the vertex array is made.
    bool Advance(DeviceCore& core, const MeshArrays& arrays, std::size_t bytes);
    // Completes the upload at once, waiting for a background fill.
    void Finish(DeviceCore& core, const MeshArrays& arrays);
    bool Complete() const { return complete_; }
    // Bytes of storage the next piece makes (0 when it writes data, only picks the buffer it
    // writes next, or the upload thread does).
    std::size_t NextStorage() const;

    GLuint VertexArray() const { return vao_.Name(); }
    // Each upload has a new generation, so renderers with vertex arrays of their own rebuild them.
    std::uint32_t Generation() const { return generation_; }
    // Points the bound vertex array at `positions` (interleaved position and normal, 24 bytes a
    // vertex) and at this mesh's other attributes and indices.
    void SetupVertexArray(GlState& state, GLuint positions) const;

private:
    enum Buffer : int { Positions, Attributes, Indices, BufferCount };
    // Where each attribute lies in its buffer.
    struct Layout {
        std::size_t vertices = 0;
        std::size_t indexCount = 0;
        GLsizei stride = 0;
        int tangentOffset = -1;
        int colorOffset = -1;
        int jointsOffset = -1;
        int weightsOffset = -1;
        std::size_t ElementBytes(int buffer) const;
        std::size_t ElementCount(int buffer) const;
        // Interleaves elements [first, first + count) of `buffer` (not the indices) into `out`.
        void Interleave(const MeshArrays& arrays, int buffer, std::size_t first, std::size_t count,
                        std::uint8_t* out) const;
        // Storage and data of the whole buffer bound to GL_COPY_WRITE_BUFFER.
        void Fill(const MeshArrays& arrays, int buffer) const;
    };
    struct Background;
    struct FillJob;
    // True when a buffer is being written here; else picks one (a piece of its own) and is false.
    bool TakeBuffer();
    // The buffer to write here next (BufferCount for none), taken from the thread when `take`.
    int NextBuffer(bool take) const;
    // True when every buffer is filled, here or by the upload thread.
    bool AllFilled() const;
    void MakeVertexArray(DeviceCore& core);

    GlObject positions_;
    GlObject attributes_;
    GlObject indices_;
    GlObject vao_;
    std::uint32_t generation_;
    Layout layout_;
    std::shared_ptr<Background> background_;
    // Progress here: the buffers filled, the one being filled (BufferCount for none), whether it
    // has storage, and its elements written.
    std::array<bool, BufferCount> filledHere_{};
    int buffer_ = BufferCount;
    bool allocated_ = false;
    std::size_t written_ = 0;
    bool complete_ = false;
    std::vector<std::uint8_t> scratch_;
};

} // namespace Engine::Detail
