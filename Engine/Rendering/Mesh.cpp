/*
 * Keeps a mesh's geometry on the CPU and brings it to the graphics device when needed. Changes to
 * the vertex and index arrays go through a copy-on-write accessor, and each change marks the GPU
 * copy stale and drops the derived data. An upload first validates the mesh and creates a GPU
 * object, which is then filled at once, in parts or in the background. Drawing asks for the GPU
 * object and completes whatever is still outstanding. Positions have to be set before blend shapes
 * are added, because shapes are checked against the vertex count.
 */
#include "Engine/Rendering/Mesh.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/MeshGpu.h"
#include "Engine/Rendering/Detail/MorphSet.h"
#include "Engine/Rendering/Tangents.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace Engine {

namespace {
std::string Count(std::size_t n) { return std::to_string(n); }

// An empty array passes, since it means the mesh does not have that attribute.
template <class T> void CheckSize(const std::vector<T>& array, std::size_t vertices, const char* what) {
    if (!array.empty() && array.size() != vertices)
        throw std::invalid_argument(std::string(what) + " has " + Count(array.size()) + " entries for " +
                                    Count(vertices) + " vertices");
}
} // namespace

Mesh::Mesh() : arrays_(std::make_shared<Detail::MeshArrays>()) {}
Mesh::~Mesh() = default;

Detail::MeshArrays& Mesh::Writable() {
    // Only this mesh hands out references, on this thread: one held elsewhere is an upload's.
    if (arrays_.use_count() > 1) arrays_ = std::make_shared<Detail::MeshArrays>(*arrays_);
    return *arrays_;
}

// Has to follow every change to the geometry, bind poses or blend shapes. The old GPU object stays
// until the next upload replaces it, which is why the state queries below test dirty_ as well as
// gpu_.
void Mesh::Changed() {
    dirty_ = true;
    boneBoundsValid_ = false;
    morphs_.reset();
}

void Mesh::SetPositions(std::vector<Vector3> positions) {
    const std::vector<Vector3>& stored = Writable().positions = std::move(positions);
    if (stored.empty()) {
        localBounds_ = {};
    } else {
        // Starting from the inverted extremes lets the first point set both corners.
        Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (const auto& p : stored) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        localBounds_ = Bounds::FromMinMax(lo, hi);
    }
    Changed();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    Writable().normals = std::move(normals);
    Changed();
}
void Mesh::SetTangents(std::vector<Vector4> tangents) {
    Writable().tangents = std::move(tangents);
    Changed();
}
void Mesh::SetUv(std::vector<Vector2> uv) {
    Writable().uv = std::move(uv);
    Changed();
}
void Mesh::SetColors(std::vector<Vector4> colors) {
    Writable().colors = std::move(colors);
    Changed();
}
void Mesh::SetBoneWeights(std::vector<glm::u16vec4> indices, std::vector<Vector4> weights) {
    // Checked here because Validate compares only the weights with the vertex count and relies on
    // the indices having the same length.
    if (indices.size() != weights.size()) throw std::invalid_argument("bone indices and weights differ in count");
    Detail::MeshArrays& arrays = Writable();
    arrays.boneIndices = std::move(indices);
    arrays.boneWeights = std::move(weights);
    Changed();
}
void Mesh::SetBindPoses(std::vector<Matrix4> bindPoses) {
    bindPoses_ = std::move(bindPoses);
    Changed();
}

int Mesh::AddSubMesh(std::span<const std::uint32_t> triangleIndices) {
    if (triangleIndices.size() % 3 != 0)
        throw std::invalid_argument("a triangle list needs a multiple of 3 indices, not " +
                                    Count(triangleIndices.size()));
    std::vector<std::uint32_t>& indices = Writable().indices;
    // The start is taken before the indices are appended. Adding 6 and then 3 indices to an empty
    // mesh gives the ranges {0, 6} and {6, 3}, and the second call returns 1.
    SubMesh sub{static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(triangleIndices.size())};
    indices.insert(indices.end(), triangleIndices.begin(), triangleIndices.end());
    subMeshes_.push_back(sub);
    Changed();
    return static_cast<int>(subMeshes_.size()) - 1;
}

int Mesh::AddBlendShape(BlendShape shape) {
    CheckSize(shape.deltaPositions, VertexCount(), "blend shape positions");
    CheckSize(shape.deltaNormals, VertexCount(), "blend shape normals");
    blendShapes_.push_back(std::move(shape));
    Changed();
    return static_cast<int>(blendShapes_.size()) - 1;
}

// Names are not checked for duplicates when shapes are added; the first match wins here.
int Mesh::BlendShapeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < blendShapes_.size(); ++i)
        if (blendShapes_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Mesh::RecalculateNormals() {
    const std::vector<Vector3>& positions = Positions();
    const std::vector<std::uint32_t>& indices = Indices();
    std::vector<Vector3> normals(positions.size(), Vector3(0));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // This can run on a mesh that was never validated, so triangles with an index out of range
        // are left out.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Area-weighted. Axes are left-handed and fronts counter-clockwise on screen, so the
        // normal facing the viewer is (c - a) x (b - a): the reverse of the right-handed rule.
        Vector3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
        // The cross product's length is twice the triangle's area, so larger triangles weigh more
        // in the sum. For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) it is (0, 0, -1).
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        float len = glm::length(n);
        // A vertex without a triangle, or whose normals cancel out, gets straight up instead of a
        // division by zero.
        n = len > 0 ? n / len : Vector3(0, 1, 0);
    }
    Writable().normals = std::move(normals);
    Changed();
}

void Mesh::RecalculateTangents() {
    // Tangents follow the UV directions, so without one UV per vertex the mesh is left as it is.
    if (Uv().size() != VertexCount()) return;
    if (Normals().size() != VertexCount()) RecalculateNormals();
    std::vector<Vector4> tangents = ComputeTangents(Positions(), Normals(), Uv(), Indices());
    Writable().tangents = std::move(tangents);
    Changed();
}

void Mesh::Validate() const {
    const Detail::MeshArrays& a = *arrays_;
    std::size_t n = a.positions.size();
    CheckSize(a.normals, n, "normals");
    CheckSize(a.tangents, n, "tangents");
    CheckSize(a.uv, n, "uv");
    CheckSize(a.colors, n, "colors");
    CheckSize(a.boneWeights, n, "bone weights");
    for (std::size_t i = 0; i < a.indices.size(); ++i)
        if (a.indices[i] >= n)
            throw std::invalid_argument("index " + Count(a.indices[i]) + " at " + Count(i) + " is out of range (" +
                                        Count(n) + " vertices)");
    // Only slots with a weight count: an unused slot may hold any bone index.
    for (std::size_t v = 0; v < a.boneIndices.size(); ++v)
        for (int k = 0; k < 4; ++k)
            if (a.boneWeights[v][k] != 0 && a.boneIndices[v][k] >= bindPoses_.size())
                throw std::invalid_argument("bone index " + Count(a.boneIndices[v][k]) + " of vertex " + Count(v) +
                                            " is out of range (" + Count(bindPoses_.size()) + " bind poses)");
    for (const auto& shape : blendShapes_) {
        CheckSize(shape.deltaPositions, n, "blend shape positions");
        CheckSize(shape.deltaNormals, n, "blend shape normals");
    }
}

namespace {
Detail::DeviceCore& UploadCore() {
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    if (!core) throw GraphicsDeviceError("no graphics device is current to upload a mesh on");
    return *core;
}
} // namespace

// Leaves a new GPU object that still has to be filled by Finish, Advance or the background queue.
// Validation runs before the old object is dropped, so a mesh that fails it keeps that object.
void Mesh::BeginUpload() {
    if (destroyed_) throw std::logic_error("mesh " + name_ + " was destroyed");
    Detail::DeviceCore& core = UploadCore();
    Validate();
    if (Normals().empty() && VertexCount() > 0) RecalculateNormals();
    // Read before the reset, which destroys the object holding the number. The reset in turn comes
    // before the new object is built, so the two never exist together.
    std::uint32_t generation = gpu_ ? gpu_->Generation() + 1 : 1;
    gpu_.reset();
    gpu_ = std::make_unique<Detail::MeshGpu>(core, *arrays_, generation);
    // Must come after RecalculateNormals, which marks the mesh changed again.
    dirty_ = false;
}

void Mesh::Upload() {
    BeginUpload();
    gpu_->Finish(UploadCore(), *arrays_);
}

bool Mesh::UploadPart(std::size_t bytes) {
    // The first call, or the first after a change, only validates and creates the GPU object;
    // bytes takes effect from the next call on. A change halfway through starts the upload over.
    if (!gpu_ || dirty_) {
        BeginUpload();
        return false;
    }
    return gpu_->Advance(UploadCore(), *arrays_, bytes);
}

bool Mesh::UploadInBackground() {
    BeginUpload();
    Detail::UploadQueue* uploads = UploadCore().Uploads();
    // The upload has already begun at this point, so after false the caller can carry on with
    // UploadPart, or leave the rest to PrepareGpu.
    if (!uploads) return false;
    gpu_->StartInBackground(*uploads, arrays_);
    return true;
}

bool Mesh::UploadsInBackground() const { return gpu_ && !dirty_ && gpu_->InBackground(); }

std::size_t Mesh::NextUploadStorage() const { return gpu_ && !dirty_ ? gpu_->NextStorage() : 0; }

bool Mesh::IsUploaded() const { return gpu_ && !dirty_ && gpu_->Complete(); }

// Final: BeginUpload throws from now on and PrepareGpu returns null, while the CPU arrays stay
// readable.
void Mesh::DestroyGpu() {
    destroyed_ = true;
    gpu_.reset();
}

void Mesh::Destroy() {
    DestroyGpu();
    // An upload still reading the arrays frees them when it ends.
    arrays_ = std::make_shared<Detail::MeshArrays>();
    bindPoses_ = {};
    subMeshes_ = {};
    blendShapes_ = {};
    boneBounds_ = {};
    morphs_.reset();
}

Detail::MeshGpu* Mesh::PrepareGpu() {
    if (destroyed_ || Positions().empty() || Indices().empty()) return nullptr;
    if (dirty_ || (gpu_ && !gpu_->Complete())) {
        try {
            // A changed mesh starts over; one that is merely incomplete keeps what was already
            // uploaded and finishes the rest within this call.
            if (dirty_) Upload();
            else gpu_->Finish(UploadCore(), *arrays_);
        } catch (const std::exception& e) {
            // A broken mesh draws nothing until it is changed, and says so once.
            Log::Error("mesh " + name_ + " cannot be drawn: " + e.what());
            gpu_.reset();
            dirty_ = false;
        }
    }
    return gpu_.get();
}

// Computed on first use and kept until the next change. Each box is in its bone's own space and
// covers the vertices that bone has a positive weight on, without blend shape offsets.
const std::vector<Bounds>& Mesh::BoneBounds() const {
    if (boneBoundsValid_) return boneBounds_;
    std::vector<Vector3> lo(bindPoses_.size(), Vector3(std::numeric_limits<float>::max()));
    std::vector<Vector3> hi(bindPoses_.size(), Vector3(std::numeric_limits<float>::lowest()));
    const Detail::MeshArrays& a = *arrays_;
    for (std::size_t v = 0; v < a.boneIndices.size() && v < a.positions.size(); ++v) {
        for (int k = 0; k < 4; ++k) {
            std::size_t bone = a.boneIndices[v][k];
            if (a.boneWeights[v][k] <= 0 || bone >= bindPoses_.size()) continue;
            Vector3 p(bindPoses_[bone] * Vector4(a.positions[v], 1.0f));
            lo[bone] = glm::min(lo[bone], p);
            hi[bone] = glm::max(hi[bone], p);
        }
    }
    boneBounds_.resize(bindPoses_.size());
    for (std::size_t b = 0; b < bindPoses_.size(); ++b)
        boneBounds_[b] = lo[b].x <= hi[b].x ? Bounds::FromMinMax(lo[b], hi[b]) : Bounds{Vector3(0), Vector3(-1)};
    boneBoundsValid_ = true;
    return boneBounds_;
}

// Built on the first call, so pool matters only then. The reference is valid until the mesh
// changes or is destroyed.
const Detail::MorphSet& Mesh::Morphs(WorkerPool* pool) const {
    if (!morphs_) morphs_ = std::make_unique<Detail::MorphSet>(*this, pool);
    return *morphs_;
}

} // namespace Engine
