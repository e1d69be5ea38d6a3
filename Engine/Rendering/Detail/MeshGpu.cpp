#include "Engine/Rendering/Detail/MeshGpu.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Mesh.h"

#include <algorithm>
#include <cstring>

namespace Engine::Detail {

namespace {
template <class T> void Put(std::uint8_t* out, const T& value) { std::memcpy(out, &value, sizeof(T)); }
const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::intptr_t>(bytes)); }
constexpr std::size_t PositionBytes = 6 * sizeof(float);
} // namespace

MeshGpu::MeshGpu(DeviceCore& core, const Mesh& mesh, std::uint32_t generation)
    : generation_(generation), vertices_(mesh.VertexCount()), indexCount_(mesh.Indices().size()) {
    int stride = static_cast<int>(sizeof(Vector2));
    if (!mesh.Tangents().empty()) {
        tangentOffset_ = stride;
        stride += static_cast<int>(sizeof(Vector4));
    }
    if (!mesh.Colors().empty()) {
        colorOffset_ = stride;
        stride += static_cast<int>(sizeof(Vector4));
    }
    if (mesh.IsSkinned()) {
        jointsOffset_ = stride;
        stride += static_cast<int>(sizeof(glm::u16vec4));
        weightsOffset_ = stride;
        stride += static_cast<int>(sizeof(Vector4));
    }
    stride_ = stride;

    GlState& state = core.state;
    state.EnsureBaseline();
    vao_ = GlObject::Make(core, GlObjectKind::VertexArray);
    positions_ = GlObject::Make(core, GlObjectKind::Buffer);
    attributes_ = GlObject::Make(core, GlObjectKind::Buffer);
    indices_ = GlObject::Make(core, GlObjectKind::Buffer);
    state.BindVertexArray(vao_.Name());
    SetupVertexArray(state, positions_.Name());
}

std::size_t MeshGpu::ElementBytes(int buffer) const {
    switch (buffer) {
    case Positions: return PositionBytes;
    case Attributes: return static_cast<std::size_t>(stride_);
    default: return sizeof(std::uint32_t);
    }
}

std::size_t MeshGpu::ElementCount(int buffer) const { return buffer == Indices ? indexCount_ : vertices_; }

std::size_t MeshGpu::NextStorage() const {
    return Complete() || allocated_ ? 0 : ElementBytes(buffer_) * ElementCount(buffer_);
}

const void* MeshGpu::Interleave(const Mesh& mesh, int buffer, std::size_t first, std::size_t count) {
    if (buffer == Indices) return mesh.Indices().data() + first;
    const std::size_t size = ElementBytes(buffer);
    scratch_.resize(count * size);
    std::uint8_t* out = scratch_.data();
    for (std::size_t v = first; v < first + count; ++v, out += size) {
        if (buffer == Positions) {
            Put(out, mesh.Positions()[v]);
            Put(out + sizeof(Vector3), mesh.Normals()[v]);
            continue;
        }
        Put(out, mesh.Uv().empty() ? Vector2(0) : mesh.Uv()[v]);
        if (tangentOffset_ >= 0) Put(out + tangentOffset_, mesh.Tangents()[v]);
        if (colorOffset_ >= 0) Put(out + colorOffset_, mesh.Colors()[v]);
        if (jointsOffset_ >= 0) {
            Put(out + jointsOffset_, mesh.BoneIndices()[v]);
            Put(out + weightsOffset_, mesh.BoneWeights()[v]);
        }
    }
    return scratch_.data();
}

bool MeshGpu::Advance(DeviceCore& core, const Mesh& mesh, std::size_t bytes) {
    if (Complete()) return true;
    GlState& state = core.state;
    state.EnsureBaseline();
    // The element buffer binding belongs to the vertex array: upload with ours bound.
    const GLenum target = buffer_ == Indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (buffer_ == Indices) {
        state.BindVertexArray(vao_.Name());
        GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
    } else {
        state.BindArrayBuffer(buffer_ == Positions ? positions_.Name() : attributes_.Name());
    }
    const std::size_t size = ElementBytes(buffer_), count = ElementCount(buffer_);
    if (!allocated_) {
        GL_CALL(glBufferData(target, static_cast<GLsizeiptr>(size * count), nullptr, GL_STATIC_DRAW));
        allocated_ = true;
    } else {
        const std::size_t n = std::min(count - written_, std::max<std::size_t>(1, bytes / size));
        GL_CALL(glBufferSubData(target, static_cast<GLintptr>(written_ * size), static_cast<GLsizeiptr>(n * size),
                                Interleave(mesh, buffer_, written_, n)));
        written_ += n;
    }
    if (written_ < count) return false;
    ++buffer_;
    allocated_ = false;
    written_ = 0;
    if (Complete()) scratch_ = {};
    return Complete();
}

void MeshGpu::SetupVertexArray(GlState& state, GLuint positions) const {
    state.BindArrayBuffer(positions);
    GL_CALL(glEnableVertexAttribArray(0));
    GL_CALL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, Offset(0)));
    GL_CALL(glEnableVertexAttribArray(1));
    GL_CALL(glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, Offset(12)));
    state.BindArrayBuffer(attributes_.Name());
    GL_CALL(glEnableVertexAttribArray(3));
    GL_CALL(glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride_, Offset(0)));
    if (tangentOffset_ >= 0) {
        GL_CALL(glEnableVertexAttribArray(2));
        GL_CALL(glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride_, Offset(tangentOffset_)));
    }
    if (colorOffset_ >= 0) {
        GL_CALL(glEnableVertexAttribArray(4));
        GL_CALL(glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride_, Offset(colorOffset_)));
    }
    if (jointsOffset_ >= 0) {
        GL_CALL(glEnableVertexAttribArray(5));
        GL_CALL(glVertexAttribIPointer(5, 4, GL_UNSIGNED_SHORT, stride_, Offset(jointsOffset_)));
        GL_CALL(glEnableVertexAttribArray(6));
        GL_CALL(glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride_, Offset(weightsOffset_)));
    }
    GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
}

} // namespace Engine::Detail
