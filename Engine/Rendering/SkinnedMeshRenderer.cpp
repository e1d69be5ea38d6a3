#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/DrawData.h"
#include "Engine/Rendering/Detail/MeshGpu.h"
#include "Engine/Rendering/Detail/MorphSet.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"
#include "Engine/Rendering/Mesh.h"

#include <cstring>

namespace Engine {

namespace {
constexpr int BonesPerRow = 256; // four texels per bone; matches the vertex shader
}

SkinnedMeshRenderer::SkinnedMeshRenderer(SceneObject& owner) : Renderer(owner) {}
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

void SkinnedMeshRenderer::MeshChanged() {
    const auto& mesh = GetMesh();
    weights_.assign(mesh ? static_cast<std::size_t>(mesh->BlendShapeCount()) : 0, 0.0f);
    appliedWeights_.clear();
    morphDirty_ = true;
    morphGeneration_ = 0;
}

int SkinnedMeshRenderer::BlendShapeCount() const { return GetMesh() ? GetMesh()->BlendShapeCount() : 0; }

void SkinnedMeshRenderer::SyncWeights() {
    // Shapes added to the mesh after it was set keep the weights already given.
    std::size_t count = static_cast<std::size_t>(BlendShapeCount());
    if (weights_.size() != count) {
        weights_.resize(count, 0.0f);
        morphDirty_ = true;
    }
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    SyncWeights();
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size()) return;
    float& w = weights_[static_cast<std::size_t>(index)];
    if (w == weight) return;
    w = weight;
    morphDirty_ = true;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size()) return 0.0f;
    return weights_[static_cast<std::size_t>(index)];
}

Matrix4 SkinnedMeshRenderer::BoneWorld(std::size_t i) const {
    SceneObject* bone = i < bones_.size() ? bones_[i].Get() : nullptr;
    return bone ? bone->GetTransform().LocalToWorldMatrix() : GetTransform().LocalToWorldMatrix();
}

Bounds SkinnedMeshRenderer::Bounds() const {
    const auto& mesh = GetMesh();
    if (!mesh || !mesh->IsSkinned() || bones_.empty()) return Renderer::Bounds();
    const auto& boxes = mesh->BoneBounds();
    bool any = false;
    Engine::Bounds result;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        if (boxes[b].extents.x < 0) continue;
        Engine::Bounds world = boxes[b].Transformed(BoneWorld(b));
        if (any) result.Encapsulate(world);
        else result = world;
        any = true;
    }
    return any ? result : Renderer::Bounds();
}

bool SkinnedMeshRenderer::PrepareDraw(Detail::DeviceCore& core, Detail::DrawData& out) {
    if (!Renderer::PrepareDraw(core, out)) return false;
    SyncWeights();
    if (!weights_.empty() && !ApplyMorphs(core, out.vao)) return false;
    if (GetMesh()->IsSkinned() && !bones_.empty() && !GetMesh()->BindPoses().empty()) {
        UploadBones(core);
        out.boneTexture = boneTexture_->Name();
    }
    return true;
}

bool SkinnedMeshRenderer::ApplyMorphs(Detail::DeviceCore& core, std::uint32_t& vao) {
    Mesh& mesh = *GetMesh();
    Detail::MeshGpu* gpu = mesh.PrepareGpu();
    const Detail::MorphSet& morphs = mesh.Morphs();
    if (morphs.affected.empty()) return true; // shapes without deltas: the mesh's own buffers serve
    auto& state = core.state;
    const std::size_t n = mesh.VertexCount();

    if (!morphVao_ || morphGeneration_ != gpu->Generation()) {
        // The base copy every blend starts from is the mesh itself; blended_ holds the result.
        blended_.resize(n * 6);
        for (std::size_t v = 0; v < n; ++v) {
            std::memcpy(&blended_[v * 6], &mesh.Positions()[v], sizeof(Vector3));
            std::memcpy(&blended_[v * 6 + 3], &mesh.Normals()[v], sizeof(Vector3));
        }
        morphBuffer_ = std::make_unique<Detail::GlObject>(Detail::GlObject::Make(core, GlObjectKind::Buffer));
        morphVao_ = std::make_unique<Detail::GlObject>(Detail::GlObject::Make(core, GlObjectKind::VertexArray));
        state.BindArrayBuffer(morphBuffer_->Name());
        GL_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(blended_.size() * sizeof(float)), blended_.data(),
                             GL_DYNAMIC_DRAW));
        state.BindVertexArray(morphVao_->Name());
        gpu->SetupVertexArray(state, morphBuffer_->Name());
        morphGeneration_ = gpu->Generation();
        // The fresh buffer holds the unmorphed mesh: all weights zero.
        appliedWeights_.assign(weights_.size(), 0.0f);
        morphDirty_ = true;
    }
    vao = morphVao_->Name();
    if (!morphDirty_) return true;
    if (appliedWeights_ == weights_) {
        morphDirty_ = false;
        return true;
    }

    const auto& positions = mesh.Positions();
    const auto& normals = mesh.Normals();
    for (std::uint32_t v : morphs.affected) {
        std::memcpy(&blended_[v * 6], &positions[v], sizeof(Vector3));
        std::memcpy(&blended_[v * 6 + 3], &normals[v], sizeof(Vector3));
    }
    for (std::size_t s = 0; s < morphs.shapes.size(); ++s) {
        float w = weights_[s] * 0.01f;
        if (w == 0.0f) continue;
        for (const Detail::MorphDelta& d : morphs.shapes[s]) {
            float* p = &blended_[d.vertex * 6];
            p[0] += w * d.position.x;
            p[1] += w * d.position.y;
            p[2] += w * d.position.z;
            p[3] += w * d.normal.x;
            p[4] += w * d.normal.y;
            p[5] += w * d.normal.z;
        }
    }
    state.BindArrayBuffer(morphBuffer_->Name());
    GL_CALL(glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(morphs.first * 6 * sizeof(float)),
                            static_cast<GLsizeiptr>((morphs.end - morphs.first) * 6 * sizeof(float)),
                            &blended_[morphs.first * 6]));
    appliedWeights_ = weights_;
    morphDirty_ = false;
    ++morphUploads_;
    return true;
}

void SkinnedMeshRenderer::UploadBones(Detail::DeviceCore& core) {
    const Mesh& mesh = *GetMesh();
    const std::size_t count = mesh.BindPoses().size();
    const int rows = static_cast<int>((count + BonesPerRow - 1) / BonesPerRow);
    const int width = 4 * (rows > 1 ? BonesPerRow : static_cast<int>(count));
    skin_.resize(static_cast<std::size_t>(rows > 1 ? rows * BonesPerRow : static_cast<int>(count)), Matrix4(1.0f));
    for (std::size_t i = 0; i < count; ++i) {
        SceneObject* bone = i < bones_.size() ? bones_[i].Get() : nullptr;
        skin_[i] = bone ? bone->GetTransform().LocalToWorldMatrix() * mesh.BindPoses()[i]
                        : GetTransform().LocalToWorldMatrix();
    }
    auto& state = core.state;
    if (!boneTexture_ || boneRows_ != rows) {
        boneTexture_ = std::make_unique<Detail::GlObject>(Detail::GlObject::Make(core, GlObjectKind::Texture));
        state.BindTexture(Detail::UnitBones, boneTexture_->Name());
        GL_CALL(glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, width, rows));
        // Float textures cannot filter; nearest keeps the texture complete for texelFetch.
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        boneRows_ = rows;
    }
    state.BindTexture(Detail::UnitBones, boneTexture_->Name());
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, GL_RGBA, GL_FLOAT, skin_.data()));
}

} // namespace Engine
