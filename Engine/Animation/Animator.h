#pragma once

#include "Engine/Animation/AnimatorController.h"
#include "Engine/Animation/AnimatorPlayback.h"
#include "Engine/Animation/AnimatorStateInfo.h"
#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Animation/HumanoidRig.h"
#include "Engine/Core/Component.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

// Plays an AnimatorController on a humanoid avatar. The animation system steps every enabled
// animator once per frame (FramePhase::Animation): pending requests, time, transitions,
// state-entry hooks, then the pose is written to the bones.
class Animator : public Component {
public:
    explicit Animator(SceneObject& owner);
    ~Animator() override;

    // The humanoid map; the bones' current placement (relative to this object) is the rest
    // pose. Set by the avatar importer before the first step.
    void SetHumanoid(const HumanoidBoneMap& bones);
    // nullptr when the bone is not mapped or its object is gone.
    Transform* GetBoneTransform(HumanBodyBones bone) const { return rig_.Bone(bone); }
    bool IsHuman() const { return rig_.HasHips(); }
    const HumanoidRig& Rig() const { return rig_; }

    // Restarts every layer in its default state with the parameters at their defaults; the
    // default states' entry hooks run at the next step. nullptr stops playback (the bones keep
    // their last pose).
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }

    // Applied at the next step. `layer` -1 picks the first layer that has the state (by short
    // name or full path). An unknown state or layer is logged as a warning and ignored.
    void CrossFadeInFixedTime(std::string_view stateName, float transitionSeconds, int layer = -1,
                              float fixedTimeOffset = 0, float normalizedTransitionTime = 0);

    // Parameters by name hash (StringToHash); an unknown id is logged as a warning, and reads 0.
    void SetInteger(int id, int value);
    int GetInteger(int id) const;
    // FNV-1a (32 bit) of the UTF-8 bytes, as a signed int; stable across runs and builds.
    static int StringToHash(std::string_view name);

    int LayerCount() const { return static_cast<int>(playback_.size()); }
    // While cross-fading: the state being faded out (the next state is GetNextAnimatorStateInfo).
    // Invalid for a layer that does not exist.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // One animation step (the animation system calls this).
    void Step(float deltaTime);

private:
    void FireEntered(const std::vector<std::vector<int>>& entered, std::uint64_t generation);

    HumanoidRig rig_;
    std::shared_ptr<const AnimatorController> controller_;
    std::vector<AnimatorPlayback> playback_;
    std::vector<int> parameters_;
    std::uint64_t generation_ = 0; // changes with every controller assignment
};

} // namespace Engine
