#pragma once

#include "Engine/Math/Types.h"
#include "Engine/Rendering/Detail/GlObject.h"

#include <cstdint>
#include <vector>

namespace Engine {
class SkinnedMeshRenderer;
}

namespace Engine::Detail {

struct DeviceCore;
struct DrawData;

// The GL side of one SkinnedMeshRenderer: the blended vertices and their vertex array, and the
// bone matrix texture. Scratch is kept between frames, so drawing allocates nothing.
class SkinnedDraw {
public:
    // After the rigid part of `out` is filled: blends changed morph weights and uploads the skin
    // matrices, with the renderer's own draw state. False when nothing draws.
    static bool Prepare(DeviceCore& core, SkinnedMeshRenderer& renderer, DrawData& out);
    // The renderer's mesh changed: the blended copy is made again on the next draw.
    void MeshChanged() { generation_ = 0; }

private:
    bool ApplyMorphs(DeviceCore& core, SkinnedMeshRenderer& renderer, GLuint& vao);
    void UploadBones(DeviceCore& core, const SkinnedMeshRenderer& renderer);

    std::vector<float> appliedWeights_; // what the morph buffer holds
    std::vector<Matrix4> skin_;
    std::vector<float> blended_; // interleaved position and normal
    GlObject morphBuffer_;
    GlObject morphVao_;
    std::uint32_t generation_ = 0;
    GlObject boneTexture_;
    int boneRows_ = 0;
};

} // namespace Engine::Detail
