#pragma once

#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Math/Types.h"

#include <set>
#include <string>
#include <vector>

namespace Engine {
class Animator;
class Runtime;
class SceneObject;
class SkinnedMeshRenderer;
} // namespace Engine
class RecordingProxyComponent;

// A box-shaped mesh of the avatar, given by its corners relative to the avatar root.
struct MeshBox {
    Engine::Vector3 min;
    Engine::Vector3 max;
    bool active = true; // its object's activity
};

struct HandAvatarOptions {
    std::string name = "AvatarModel";
    // Humanoid bones left out of the map (their objects stay in the hierarchy).
    std::set<Engine::HumanBodyBones> missingBones;
    bool withAnimator = true;
    bool withProxy = true;
    bool withSecondary = true;
    // One box: x -0.30..0.25, y 0..1.5, z -0.12..0.12.
    std::vector<MeshBox> meshes = DefaultMeshes();

    static std::vector<MeshBox> DefaultMeshes();

    static HandAvatarOptions Named(std::string name) {
        HandAvatarOptions options;
        options.name = std::move(name);
        return options;
    }
};

// A humanoid avatar built by hand the way the importer lays one out: a root with an Animator
// (T-pose, facing +Z, its left arm along -X), a blend shape proxy, a child named "secondary"
// and skinned mesh renderers whose boxes are known. Joint heights: hips 0.90, spine 0.98,
// chest 1.06, upper chest 1.14, neck 1.24, head 1.32.
struct HandAvatar {
    Engine::SceneObject* root = nullptr;
    Engine::Animator* animator = nullptr;
    RecordingProxyComponent* proxy = nullptr;
    Engine::SceneObject* secondary = nullptr;
    std::vector<Engine::SkinnedMeshRenderer*> renderers;

    static HandAvatar Build(Engine::Runtime& runtime, const HandAvatarOptions& options = {});

    // The bone's object (mapped or not), nullptr when it was never made.
    Engine::SceneObject* BoneObject(Engine::HumanBodyBones bone) const;

    std::vector<std::pair<Engine::HumanBodyBones, Engine::SceneObject*>> bones;
};
