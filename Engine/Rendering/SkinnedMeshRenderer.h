#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Rendering/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

namespace Detail {
class SkinnedDraw;
}

// A mesh deformed by bones (on the GPU) and by blend shapes (blended on the CPU into a
// buffer of its own, only in a frame whose weights changed).
//
// Bone i of the list pairs with bind pose i of the mesh. The renderer's own transform is
// ignored for weighted vertices, as in glTF; a missing bone counts as the renderer's transform.
class SkinnedMeshRenderer : public Renderer {
public:
    explicit SkinnedMeshRenderer(SceneObject& owner);
    ~SkinnedMeshRenderer() override;

    const std::vector<Ref<SceneObject>>& Bones() const { return bones_; }
    void SetBones(std::vector<Ref<SceneObject>> bones) { bones_ = std::move(bones); }
    SceneObject* RootBone() const { return rootBone_.Get(); }
    void SetRootBone(Ref<SceneObject> root) { rootBone_ = std::move(root); }

    // Weights are 0..100 per blend shape of the mesh; an index outside the mesh's shapes is ignored.
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;
    int BlendShapeCount() const;

    // World box of the current pose: each bone's box of weighted vertices (bind space) moved by
    // the bone, so it is exact in the bind pose and encloses any other pose.
    Engine::Bounds Bounds() const override;

    // Times the blended vertices were uploaded (weights changed since the last draw).
    std::uint64_t MorphUploadCount() const { return morphUploads_; }

protected:
    void MeshChanged() override;

private:
    friend class Detail::SkinnedDraw;

    Matrix4 BoneWorld(std::size_t i) const;
    void SyncWeights();

    std::vector<Ref<SceneObject>> bones_;
    Ref<SceneObject> rootBone_;
    std::vector<float> weights_;
    bool morphDirty_ = true;
    std::uint64_t morphUploads_ = 0;
    std::unique_ptr<Detail::SkinnedDraw> draw_;
};

} // namespace Engine
