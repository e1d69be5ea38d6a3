/*
 * Blends morph shapes on the CPU and uploads skin matrices as a float texture, both for one
 * renderer's draw. Prepare syncs the weights first, then lets ApplyMorphs swap the draw's vertex
 * array for one over this object's own blended buffer, and last has UploadBones fill the bone
 * texture. What the morph buffer holds is tracked by appliedWeights_ and the mesh generation, so
 * unchanged weights cost no upload. The skin matrices have no such check and are computed and sent
 * at each Prepare of a skinned mesh.
 */
#include "Engine/Rendering/Detail/SkinnedDraw.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/DrawData.h"
#include "Engine/Rendering/Detail/MeshGpu.h"
#include "Engine/Rendering/Detail/MorphSet.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <cstring>

namespace Engine::Detail {

namespace {
constexpr int BonesPerRow = 256; // four texels per bone; matches the vertex shader
}

bool SkinnedDraw::Prepare(DeviceCore& core, SkinnedMeshRenderer& renderer, DrawData& out) {
    SkinnedDraw& self = *renderer.draw_;
    renderer.SyncWeights();
    if (!renderer.weights_.empty() && !self.ApplyMorphs(core, renderer, out.vao)) return false;
    const Mesh& mesh = *renderer.GetMesh();
    if (mesh.IsSkinned() && !renderer.bones_.empty() && !mesh.BindPoses().empty()) {
        self.UploadBones(core, renderer);
        out.boneTexture = self.boneTexture_.Name();
    }
    return true;
}

bool SkinnedDraw::ApplyMorphs(DeviceCore& core, SkinnedMeshRenderer& renderer, GLuint& vao) {
    Mesh& mesh = *renderer.GetMesh();
    MeshGpu* gpu = mesh.PrepareGpu();
    const MorphSet& morphs = mesh.Morphs();
    if (morphs.affected.empty()) return true; // shapes without deltas: the mesh's own buffers serve
    auto& state = core.state;
    const std::size_t n = mesh.VertexCount();
    const std::vector<float>& weights = renderer.weights_;

    if (!morphVao_ || generation_ != gpu->Generation()) {
        // The base copy every blend starts from is the mesh itself; blended_ holds the result.
        blended_.resize(n * 6);
        // Six floats a vertex, position then normal: vertex 2 starts at float 12.
        for (std::size_t v = 0; v < n; ++v) {
            std::memcpy(&blended_[v * 6], &mesh.Positions()[v], sizeof(Vector3));
            std::memcpy(&blended_[v * 6 + 3], &mesh.Normals()[v], sizeof(Vector3));
        }
        morphBuffer_ = GlObject::Make(core, GlObjectKind::Buffer);
        morphVao_ = GlObject::Make(core, GlObjectKind::VertexArray);
        state.BindArrayBuffer(morphBuffer_.Name());
        GL_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(blended_.size() * sizeof(float)), blended_.data(),
                             GL_DYNAMIC_DRAW));
        state.BindVertexArray(morphVao_.Name());
        gpu->SetupVertexArray(state, morphBuffer_.Name());
        generation_ = gpu->Generation();
        // The fresh buffer holds the unmorphed mesh: all weights zero.
        appliedWeights_.assign(weights.size(), 0.0f);
        // Forces the comparison below even if no weight changed since the last draw: nonzero
        // weights must be blended into the fresh buffer, while all-zero ones match appliedWeights_
        // and skip the upload.
        renderer.morphDirty_ = true;
    }
    vao = morphVao_.Name();
    if (!renderer.morphDirty_) return true;
    if (appliedWeights_ == weights) {
        renderer.morphDirty_ = false;
        return true;
    }

    const auto& positions = mesh.Positions();
    const auto& normals = mesh.Normals();
    // Starts the affected vertices from the base again. The deltas below are added in place, so
    // without this each change would pile onto the previous blend.
    for (std::uint32_t v : morphs.affected) {
        std::memcpy(&blended_[v * 6], &positions[v], sizeof(Vector3));
        std::memcpy(&blended_[v * 6 + 3], &normals[v], sizeof(Vector3));
    }
    for (std::size_t s = 0; s < morphs.shapes.size(); ++s) {
        // Weights are percentages: 50 scales a delta by 0.5. Nothing clamps them here, so 150
        // overshoots the shape.
        float w = weights[s] * 0.01f;
        if (w == 0.0f) continue;
        for (const MorphDelta& d : morphs.shapes[s]) {
            float* p = &blended_[d.vertex * 6];
            p[0] += w * d.position.x;
            p[1] += w * d.position.y;
            p[2] += w * d.position.z;
            p[3] += w * d.normal.x;
            p[4] += w * d.normal.y;
            p[5] += w * d.normal.z;
        }
    }
    state.BindArrayBuffer(morphBuffer_.Name());
    // Sends the one span [first, end), with any unaffected vertices inside it: first 10 and end 15
    // give offset 240 and 120 bytes, at 24 bytes a vertex.
    GL_CALL(glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(morphs.first * 6 * sizeof(float)),
                            static_cast<GLsizeiptr>((morphs.end - morphs.first) * 6 * sizeof(float)),
                            &blended_[morphs.first * 6]));
    appliedWeights_ = weights;
    renderer.morphDirty_ = false;
    ++renderer.morphUploads_;
    return true;
}

void SkinnedDraw::UploadBones(DeviceCore& core, const SkinnedMeshRenderer& renderer) {
    const Mesh& mesh = *renderer.GetMesh();
    const std::size_t count = mesh.BindPoses().size();
    // Rounds up: 300 bones take 2 rows of 1024 texels, while 60 take one row just 240 texels wide.
    const int rows = static_cast<int>((count + BonesPerRow - 1) / BonesPerRow);
    const int width = 4 * (rows > 1 ? BonesPerRow : static_cast<int>(count));
    // The upload reads width times rows texels, so several rows need whole rows of matrices: 300
    // bones make 512 entries, the last 212 being padding.
    skin_.resize(static_cast<std::size_t>(rows > 1 ? rows * BonesPerRow : static_cast<int>(count)), Matrix4(1.0f));
    const auto& bones = renderer.bones_;
    for (std::size_t i = 0; i < count; ++i) {
        SceneObject* bone = i < bones.size() ? bones[i].Get() : nullptr;
        // The bind pose applies first, then the bone's world matrix. A missing bone falls back to
        // the renderer's own matrix, so its vertices follow the object rigidly.
        skin_[i] = bone ? bone->GetTransform().LocalToWorldMatrix() * mesh.BindPoses()[i]
                        : renderer.GetTransform().LocalToWorldMatrix();
    }
    auto& state = core.state;
    if (!boneTexture_ || boneRows_ != rows) {
        boneTexture_ = GlObject::Make(core, GlObjectKind::Texture);
        state.BindTexture(UnitBones, boneTexture_.Name());
        GL_CALL(glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, width, rows));
        // Float textures cannot filter; nearest keeps the texture complete for texelFetch.
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        boneRows_ = rows;
    }
    state.BindTexture(UnitBones, boneTexture_.Name());
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, GL_RGBA, GL_FLOAT, skin_.data()));
}

} // namespace Engine::Detail
