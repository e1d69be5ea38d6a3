#include "Engine/Rendering/Detail/MeshGpu.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Mesh.h"

#include <cstring>
#include <vector>

namespace Engine::Detail {

namespace {
template <class T> void Put(std::vector<std::uint8_t>& out, std::size_t at, const T& value) {
    std::memcpy(out.data() + at, &value, sizeof(T));
}
const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::intptr_t>(bytes)); }
} // namespace

MeshGpu::MeshGpu(DeviceCore& core, const Mesh& mesh, std::uint32_t generation) : generation_(generation) {
    const std::size_t n = mesh.VertexCount();
    std::vector<float> positions(n * 6);
    for (std::size_t v = 0; v < n; ++v) {
        std::memcpy(&positions[v * 6], &mesh.Positions()[v], sizeof(Vector3));
        std::memcpy(&positions[v * 6 + 3], &mesh.Normals()[v], sizeof(Vector3));
    }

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
    std::vector<std::uint8_t> attributes(n * static_cast<std::size_t>(stride));
    for (std::size_t v = 0; v < n; ++v) {
        std::size_t base = v * static_cast<std::size_t>(stride);
        Put(attributes, base, mesh.Uv().empty() ? Vector2(0) : mesh.Uv()[v]);
        if (tangentOffset_ >= 0) Put(attributes, base + static_cast<std::size_t>(tangentOffset_), mesh.Tangents()[v]);
        if (colorOffset_ >= 0) Put(attributes, base + static_cast<std::size_t>(colorOffset_), mesh.Colors()[v]);
        if (jointsOffset_ >= 0) {
            Put(attributes, base + static_cast<std::size_t>(jointsOffset_), mesh.BoneIndices()[v]);
            Put(attributes, base + static_cast<std::size_t>(weightsOffset_), mesh.BoneWeights()[v]);
        }
    }

    GlState& state = core.state;
    state.EnsureBaseline();
    vao_ = GlObject::Make(core, GlObjectKind::VertexArray);
    positions_ = GlObject::Make(core, GlObjectKind::Buffer);
    attributes_ = GlObject::Make(core, GlObjectKind::Buffer);
    indices_ = GlObject::Make(core, GlObjectKind::Buffer);
    state.BindArrayBuffer(positions_.Name());
    GL_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(),
                         GL_STATIC_DRAW));
    state.BindArrayBuffer(attributes_.Name());
    GL_CALL(
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(attributes.size()), attributes.data(), GL_STATIC_DRAW));
    // The element buffer binding belongs to the vertex array: upload with ours bound.
    state.BindVertexArray(vao_.Name());
    GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
    GL_CALL(glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)), mesh.Indices().data(),
                         GL_STATIC_DRAW));
    SetupVertexArray(state, positions_.Name());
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
