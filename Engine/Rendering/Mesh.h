#pragma once

#include "Engine/Math/Types.h"
#include "Engine/Rendering/Bounds.h"

#include <glm/gtc/type_precision.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class WorkerPool;

namespace Detail {
class MeshGpu;
struct MorphSet;

// A mesh's vertex and index arrays, shared with the upload thread while it reads them: a
// change while it does goes to a copy, a free leaves them to the upload.
struct MeshArrays {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uv;
    std::vector<Vector4> colors;
    std::vector<glm::u16vec4> boneIndices;
    std::vector<Vector4> boneWeights;
    std::vector<std::uint32_t> indices;
};
} // namespace Detail

// A range of the mesh's index buffer drawn with one material (a triangle list).
struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
};

// A morph target: per-vertex deltas added with weight/100 (each array empty or one per vertex).
struct BlendShape {
    std::string name;
    std::vector<Vector3> deltaPositions;
    std::vector<Vector3> deltaNormals;
};

// Vertex data on the CPU plus its GL buffers. Optional arrays are empty or hold one entry per
// position. Changing an array after the upload uploads again before the next draw.
//
// Skinning follows glTF: bind poses are the inverse bind matrices (mesh space to bone space);
// a skinned vertex lands at sum(weight * boneWorld * bindPose * position) in world space.
class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    void SetPositions(std::vector<Vector3> positions);
    void SetNormals(std::vector<Vector3> normals);
    void SetTangents(std::vector<Vector4> tangents);
    void SetUv(std::vector<Vector2> uv);
    void SetColors(std::vector<Vector4> colors);
    // Four influences per vertex; indices address the bind poses (and the renderer's bones).
    void SetBoneWeights(std::vector<glm::u16vec4> indices, std::vector<Vector4> weights);
    void SetBindPoses(std::vector<Matrix4> bindPoses);
    // Appends a triangle list drawn with the next material slot; returns its index.
    int AddSubMesh(std::span<const std::uint32_t> triangleIndices);
    // Returns the new shape's index. Throws std::invalid_argument when an array's size is wrong.
    int AddBlendShape(BlendShape shape);

    std::size_t VertexCount() const { return arrays_->positions.size(); }
    const std::vector<Vector3>& Positions() const { return arrays_->positions; }
    const std::vector<Vector3>& Normals() const { return arrays_->normals; }
    const std::vector<Vector4>& Tangents() const { return arrays_->tangents; }
    const std::vector<Vector2>& Uv() const { return arrays_->uv; }
    const std::vector<Vector4>& Colors() const { return arrays_->colors; }
    const std::vector<glm::u16vec4>& BoneIndices() const { return arrays_->boneIndices; }
    const std::vector<Vector4>& BoneWeights() const { return arrays_->boneWeights; }
    const std::vector<Matrix4>& BindPoses() const { return bindPoses_; }
    const std::vector<std::uint32_t>& Indices() const { return arrays_->indices; }
    const std::vector<SubMesh>& SubMeshes() const { return subMeshes_; }
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    int BlendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
    const BlendShape& GetBlendShape(int index) const { return blendShapes_.at(static_cast<std::size_t>(index)); }
    int BlendShapeIndex(std::string_view name) const; // -1 when absent
    bool IsSkinned() const { return !arrays_->boneWeights.empty(); }

    // Box of the positions (recomputed when they change).
    const Bounds& LocalBounds() const { return localBounds_; }
    // Smooth normals from the triangles.
    void RecalculateNormals();
    // Tangents for normal maps from the triangles, normals and UVs (see ComputeTangents); a mesh
    // without UVs keeps none.
    void RecalculateTangents();

    // Checks the arrays and uploads them (done before the first draw when not called). Throws
    // std::invalid_argument naming the inconsistency (sizes, index or bone index out of range).
    void Upload();
    // The upload in parts, for callers that spread a large mesh over frames: each call picks the
    // GL buffer to fill next, gives it its storage or writes up to `bytes` of its data (the first
    // call checks the arrays and throws as Upload does). True once the upload is complete; a draw
    // completes a partial one at once.
    bool UploadPart(std::size_t bytes);
    // Checks the arrays (throwing as Upload does) and starts the upload on the device's upload
    // thread, which makes and fills the GL buffers. UploadPart then writes here, in parts, the
    // buffers the thread has not begun soon (busy with other work, or without a context), and
    // makes the vertex array, which contexts do not share, once all are filled. False where the
    // device has no upload thread: UploadPart then does it all here. A draw completes it at once,
    // waiting for the buffers the thread is writing.
    bool UploadInBackground();
    // True while what is left of the upload is the upload thread's: UploadPart then only checks.
    bool UploadsInBackground() const;
    // Bytes of storage the next part makes, 0 when it writes data: storage costs the driver
    // more than filling it.
    std::size_t NextUploadStorage() const;
    bool IsUploaded() const;
    // Frees the GL buffers and the arrays at once (those the upload thread still reads when it is
    // done); a destroyed mesh draws nothing.
    void Destroy();
    // Frees the GL buffers at once and leaves the arrays to the destructor, which then needs no
    // GL context: large arrays take milliseconds to give back, a worker can free them.
    void DestroyGpu();
    bool IsDestroyed() const { return destroyed_; }

    // --- renderer internals ---
    // Uploads when needed; nullptr for a destroyed or empty mesh.
    Detail::MeshGpu* PrepareGpu();
    // Per bone: the box of its weighted vertices in bone space (bindPose * position); boxes of
    // bones without vertices have negative extents.
    const std::vector<Bounds>& BoneBounds() const;
    // Sparse morph deltas, built on first use (with the pool's free workers when given).
    const Detail::MorphSet& Morphs(WorkerPool* pool = nullptr) const;

private:
    void Changed();
    void Validate() const;
    void BeginUpload();

    // The arrays to change, copied first while an upload still reads them.
    Detail::MeshArrays& Writable();

    std::string name_;
    std::shared_ptr<Detail::MeshArrays> arrays_;
    std::vector<Matrix4> bindPoses_;
    std::vector<SubMesh> subMeshes_;
    std::vector<BlendShape> blendShapes_;
    Bounds localBounds_;
    bool destroyed_ = false;
    bool dirty_ = true;
    std::unique_ptr<Detail::MeshGpu> gpu_;
    mutable std::vector<Bounds> boneBounds_;
    mutable bool boneBoundsValid_ = false;
    mutable std::unique_ptr<Detail::MorphSet> morphs_;
};

} // namespace Engine
