#pragma once

#include "Engine/Animation/HumanoidClip.h"
#include "Engine/Animation/StateMachineBehaviour.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class StateMachineBehaviourRegistry;

// The animation graph: integer parameters, layers of named states with humanoid clips, and
// transitions between them. Immutable and shared by every animator that plays it; the playback
// of one animator lives in AnimatorPlayback.
//
// File form (JSON; clip paths relative to the controller file):
//   { "parameters": [ { "name": "WaitMotion", "type": "Int", "default": 0 } ],
//     "layers": [ { "name": "Base Layer", "defaultState": "WAIT00", "weight": 1,
//                   "behaviours": [ "SomeBehaviour" ],
//                   "states": [ { "name": "WAIT00", "clip": "Clips/WAIT00.clip.json",
//                                 "speed": 1, "loop": true, "behaviours": [] } ],
//                   "transitions": [ { "from": ["JUMP00", "WIN00"] or "JUMP00" or "Any",
//                                      "to": "WAIT00", "hasExitTime": true, "exitTime": 0.95,
//                                      "duration": 0.25, "offset": 0,
//                                      "conditions": [ { "parameter": "WaitMotion",
//                                                        "mode": "Equals", "value": 0 } ] } ] } ] }
// A state's "loop" defaults to its clip's flag. Layer behaviours see every state of the layer.
class AnimatorController {
public:
    enum class ConditionMode { Equals, NotEquals, Greater, Less };

    struct Parameter {
        std::string name;
        int nameHash = 0;
        int defaultValue = 0;
    };
    struct Condition {
        int parameter = 0; // index into Parameters()
        ConditionMode mode = ConditionMode::Equals;
        int value = 0;
        bool Holds(int parameterValue) const;
    };
    struct Transition {
        int destination = 0; // state index in the layer
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;               // normalized time of the source state
        float duration = 0;               // seconds
        float offset = 0;                 // normalized start time in the destination
        bool canTransitionToSelf = false; // for transitions from any state
    };
    struct State {
        std::string name;
        std::string fullPath; // "<layer name>.<state name>"
        int nameHash = 0;
        int fullPathHash = 0;
        std::shared_ptr<const HumanoidClip> clip; // nullptr: the rest pose
        float speed = 1;
        bool loop = false;
        std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
        std::vector<Transition> transitions;
        float Length() const { return clip ? clip->Duration() : 0.0f; }
    };
    struct Layer {
        std::string name;
        int defaultState = 0;
        float weight = 1;
        std::vector<State> states;
        std::vector<Transition> anyStateTransitions;
        std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
        // By short name or full path; -1 when absent.
        int FindState(std::string_view name) const;
    };

    // Throw AnimationAssetError naming the file and the fault. Behaviour type names unknown to
    // the registry are logged as warnings and left out.
    static std::shared_ptr<const AnimatorController> Load(const std::filesystem::path& file,
                                                          const StateMachineBehaviourRegistry& registry);
    // `clipsDir` resolves the clip paths.
    static std::shared_ptr<const AnimatorController> Parse(std::string_view json, const std::filesystem::path& clipsDir,
                                                           const StateMachineBehaviourRegistry& registry);

    // Checks the graph (a layer with states, indices in range); throws AnimationAssetError.
    AnimatorController(std::vector<Parameter> parameters, std::vector<Layer> layers);

    const std::vector<Parameter>& Parameters() const { return parameters_; }
    const std::vector<Layer>& Layers() const { return layers_; }
    // Index of the parameter with that name hash; -1 when absent.
    int FindParameter(int nameHash) const;

private:
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
};

} // namespace Engine
