/*
 * Advances one playback per controller layer, runs the entry hooks of the states reached, then
 * blends the layer poses and writes them to the rig. Assigning a controller rebuilds the playbacks
 * and parameters, so earlier cross-fade requests and parameter values are lost. Hooks receive this
 * animator and may assign a controller in the middle of a step; a generation counter lets the
 * running step notice and stop.
 */
#include "Engine/Animation/Animator.h"

#include "Engine/Core/Log.h"

#include <exception>

namespace Engine {

Animator::Animator(SceneObject& owner) : Component(owner) {}

Animator::~Animator() = default;

void Animator::SetHumanoid(const HumanoidBoneMap& bones) { rig_ = HumanoidRig(GetTransform(), bones); }

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // Counts assignments instead of comparing pointers, so assigning the same controller again
    // also stops a step in progress.
    ++generation_;
    playback_.clear();
    parameters_.clear();
    if (!controller_) return;
    for (const auto& layer : controller_->Layers()) playback_.emplace_back(layer);
    // Same order as the controller's parameters, so an index from FindParameter addresses this
    // vector directly.
    for (const auto& p : controller_->Parameters()) parameters_.push_back(p.defaultValue);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float transitionSeconds, int layer,
                                    float fixedTimeOffset, float normalizedTransitionTime) {
    std::string name(stateName);
    if (!controller_) {
        Log::Warning("Animator: no controller to cross-fade to state \"" + name + "\"");
        return;
    }
    if (layer >= LayerCount()) {
        Log::Warning("Animator: layer " + std::to_string(layer) + " does not exist (state \"" + name + "\")");
        return;
    }
    const auto& layers = controller_->Layers();
    // Any negative layer searches them all: with three layers, -1 gives 0 to 2, while layer 1
    // gives only 1 to 1. The first match ends the search.
    int first = layer < 0 ? 0 : layer;
    int last = layer < 0 ? LayerCount() - 1 : layer;
    for (int l = first; l <= last; ++l) {
        int state = layers[static_cast<std::size_t>(l)].FindState(stateName);
        if (state < 0) continue;
        playback_[static_cast<std::size_t>(l)].RequestCrossFade(state, transitionSeconds, fixedTimeOffset,
                                                                normalizedTransitionTime);
        return;
    }
    Log::Warning("Animator: state \"" + name + "\" could not be found");
}

void Animator::SetInteger(int id, int value) {
    int index = controller_ ? controller_->FindParameter(id) : -1;
    if (index < 0) {
        Log::Warning("Animator: parameter with hash " + std::to_string(id) + " does not exist");
        return;
    }
    parameters_[static_cast<std::size_t>(index)] = value;
}

int Animator::GetInteger(int id) const {
    int index = controller_ ? controller_->FindParameter(id) : -1;
    return index < 0 ? 0 : parameters_[static_cast<std::size_t>(index)];
}

int Animator::StringToHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        // Without the unsigned cast, a byte above 0x7F could sign-extend and flip the upper 24
        // bits, changing the hash of non-ASCII names.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    // LayerCount is 0 without a controller, so this check covers that case too.
    if (layer < 0 || layer >= LayerCount()) return {};
    return playback_[static_cast<std::size_t>(layer)].CurrentInfo();
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return {};
    return playback_[static_cast<std::size_t>(layer)].NextInfo();
}

bool Animator::IsInTransition(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return false;
    return playback_[static_cast<std::size_t>(layer)].InTransition();
}

void Animator::Step(float deltaTime) {
    if (!controller_) return;
    std::shared_ptr<const AnimatorController> playing = controller_; // hooks may replace it
    std::uint64_t generation = generation_;
    std::vector<std::vector<int>> entered(playback_.size());
    // Every layer advances before any hook runs, so a cross-fade requested by a hook waits for the
    // next step on all layers.
    for (std::size_t i = 0; i < playback_.size(); ++i) playback_[i].Step(deltaTime, parameters_, entered[i]);
    FireEntered(entered, generation);
    // The rebuilt playbacks have not been stepped yet, so the bones keep their previous pose for
    // this frame.
    if (generation != generation_) return;

    HumanoidPose pose = playback_[0].Pose();
    // Layer 0 is the base and its weight is not read here; later layers go on top in order.
    for (std::size_t i = 1; i < playback_.size(); ++i) pose.Overlay(playback_[i].Pose(), playing->Layers()[i].weight);
    rig_.Apply(pose);
}

void Animator::FireEntered(const std::vector<std::vector<int>>& entered, std::uint64_t generation) {
    std::shared_ptr<const AnimatorController> playing = controller_;
    for (std::size_t l = 0; l < entered.size(); ++l) {
        const auto& layer = playing->Layers()[l];
        for (int s : entered[l]) {
            const auto& state = layer.states[static_cast<std::size_t>(s)];
            const auto& playback = playback_[l];
            // One step can enter several states. One that is no longer active has no live playback
            // to report, so its hooks get an info built with time 0.
            AnimatorStateInfo info = s == playback.ActiveState()
                                         ? playback.ActiveInfo()
                                         : AnimatorStateInfo(state.name, state.fullPath, 0, state.Length(), state.loop);
            // The layer's hooks run before the state's own.
            for (const auto* list : {&layer.behaviours, &state.behaviours}) {
                for (const auto& behaviour : *list) {
                    if (generation != generation_) return; // a hook assigned another controller
                    // A hook that throws a standard exception is logged, and the remaining hooks
                    // and the pose still follow.
                    try {
                        behaviour->OnStateEnter(*this, info, static_cast<int>(l));
                    } catch (const std::exception& e) {
                        Log::Error("Animator: state entry hook of \"" + state.fullPath + "\" failed: " + e.what());
                    }
                }
            }
        }
    }
}

} // namespace Engine
