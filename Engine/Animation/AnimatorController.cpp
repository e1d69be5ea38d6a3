/*
 * Validates an animation graph and fills in its derived fields while a controller is constructed.
 * The constructor checks the default state, the transition destinations and the condition
 * parameters against their ranges, which is what lets AnimatorPlayback index states without
 * checking. The lookups are linear scans that give -1 on a miss, and parameter lookup relies on
 * the hashes the constructor stores.
 */
#include "Engine/Animation/AnimatorController.h"

#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Animation/Animator.h"

namespace Engine {

bool AnimatorController::Condition::Holds(int v) const {
    switch (mode) {
    case ConditionMode::Equals: return v == value;
    case ConditionMode::NotEquals: return v != value;
    case ConditionMode::Greater: return v > value;
    case ConditionMode::Less: return v < value;
    }
    return false;
}

// The full path is filled in by the controller's constructor, so while a file is still being
// parsed a state is found by its short name.
int AnimatorController::Layer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName || states[i].fullPath == stateName) return static_cast<int>(i);
    return -1;
}

AnimatorController::AnimatorController(std::vector<Parameter> parameters, std::vector<Layer> layers)
    : parameters_(std::move(parameters)), layers_(std::move(layers)) {
    if (layers_.empty()) throw AnimationAssetError("the controller has no layer");
    // Compares hashes, not names, because FindParameter sees nothing but the hash; two different
    // names with the same hash are therefore rejected too. The inner loop stops at i because later
    // hashes are not computed yet.
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        parameters_[i].nameHash = Animator::StringToHash(parameters_[i].name);
        for (std::size_t j = 0; j < i; ++j)
            if (parameters_[j].nameHash == parameters_[i].nameHash)
                throw AnimationAssetError("parameter \"" + parameters_[i].name + "\" is declared twice");
    }
    // Must test against parameters_, since the constructor argument of almost the same name has
    // already been moved from.
    auto checkTransition = [&](const Layer& layer, const Transition& t) {
        if (t.destination < 0 || t.destination >= static_cast<int>(layer.states.size()))
            throw AnimationAssetError("layer \"" + layer.name + "\": a transition leads to no state");
        for (const auto& c : t.conditions)
            if (c.parameter < 0 || c.parameter >= static_cast<int>(parameters_.size()))
                throw AnimationAssetError("layer \"" + layer.name + "\": a condition names no parameter");
    };
    for (auto& layer : layers_) {
        if (layer.states.empty()) throw AnimationAssetError("layer \"" + layer.name + "\" has no state");
        if (layer.defaultState < 0 || layer.defaultState >= static_cast<int>(layer.states.size()))
            throw AnimationAssetError("layer \"" + layer.name + "\": the default state is not one of its states");
        for (std::size_t i = 0; i < layer.states.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (layer.states[j].name == layer.states[i].name)
                    throw AnimationAssetError("layer \"" + layer.name + "\": state \"" + layer.states[i].name +
                                              "\" is declared twice");
        for (auto& state : layer.states) {
            // Layer "Base Layer" and state "WAIT00" give "Base Layer.WAIT00"; any path supplied by
            // the caller is overwritten.
            state.fullPath = layer.name + "." + state.name;
            state.nameHash = Animator::StringToHash(state.name);
            state.fullPathHash = Animator::StringToHash(state.fullPath);
            for (const auto& t : state.transitions) checkTransition(layer, t);
        }
        for (const auto& t : layer.anyStateTransitions) checkTransition(layer, t);
    }
}

// The constructor rejects equal hashes, so at most one parameter can match.
int AnimatorController::FindParameter(int nameHash) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

} // namespace Engine
