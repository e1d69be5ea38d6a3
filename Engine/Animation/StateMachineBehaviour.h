#pragma once

namespace Engine {

class Animator;
class AnimatorStateInfo;

// A hook attached by type name to states or layers of a controller asset. One instance per
// attachment per loaded controller, shared by every animator that plays the controller, so
// per-animator data belongs in the animator's object, not here.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    // A state was entered: by a cross-fade request, by a transition, or as the default state
    // after the controller was assigned. Runs during the animation step.
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) = 0;
};

} // namespace Engine
