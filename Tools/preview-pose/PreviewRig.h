#pragma once

#include "Engine/Animation/HumanoidRig.h"
#include "Engine/Core/Runtime.h"

#include <filesystem>
#include <vector>

namespace PreviewPose {

// A humanoid to pose: the built-in figure (the sample avatar's proportions, no rest rotations)
// or the node tree and humanoid map of a VRM 0.x file, in engine axes.
struct PreviewRig {
    enum Tip { HeadTop, Nose, LeftHandTip, RightHandTip, LeftToeTip, RightToeTip, TipCount };

    Engine::SceneObject* root = nullptr;
    Engine::HumanoidBoneMap bones;
    // Drawing points fixed to bones, in the bone's space.
    struct Point {
        Engine::HumanBodyBones bone;
        glm::vec3 local;
    };
    std::vector<Point> tips;
    float hipsHeight = 0.84f;

    static PreviewRig BuiltIn(Engine::Runtime& runtime);
    // Throws std::runtime_error for a file that is not a usable VRM 0.x humanoid.
    static PreviewRig FromVrm(Engine::Runtime& runtime, const std::filesystem::path& file);

    Engine::Transform* Bone(Engine::HumanBodyBones bone) const {
        auto* o = bones[static_cast<std::size_t>(bone)].Get();
        return o ? &o->GetTransform() : nullptr;
    }
    glm::vec3 TipPosition(Tip tip) const;

private:
    void AddTips();
};

} // namespace PreviewPose
