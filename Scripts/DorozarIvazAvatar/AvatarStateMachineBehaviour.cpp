#include "Scripts/DorozarIvazAvatar/AvatarStateMachineBehaviour.h"

#include "Engine/Animation/AnimatorStateInfo.h"
#include "Scripts/DorozarIvazAvatar/Motions.h"
#include "Scripts/DorozarIvazAvatar/WaitMotions.h"
#include "Scripts/HostBridge.h"

namespace DorozarIvazAvatar {

void AvatarStateMachineBehaviour::OnStateEnter(Engine::Animator&, const Engine::AnimatorStateInfo& stateInfo, int) {
    // No early exit: no name is in both enumerations, so at most one call results.
    for (Motions m : AllMotions())
        if (stateInfo.IsName(ToString(m))) OnStartAnimationTrigger(std::string(ToString(m)));
    for (WaitMotions m : AllWaitMotions())
        if (stateInfo.IsName(ToString(m))) OnStartAnimationTrigger(std::string(ToString(m)));
}

void AvatarStateMachineBehaviour::OnStartAnimationTrigger(const std::string& name) {
    HostBridge::onStartAnimation(name);
}

} // namespace DorozarIvazAvatar
