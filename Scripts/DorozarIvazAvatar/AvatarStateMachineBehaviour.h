#pragma once

#include "Engine/Animation/StateMachineBehaviour.h"

#include <string>

namespace DorozarIvazAvatar {

// Attached to the controller's states: tells the host whenever a motion state is entered.
class AvatarStateMachineBehaviour : public Engine::StateMachineBehaviour {
public:
    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& stateInfo, int layer) override;
    static void OnStartAnimationTrigger(const std::string& name);
};

} // namespace DorozarIvazAvatar
