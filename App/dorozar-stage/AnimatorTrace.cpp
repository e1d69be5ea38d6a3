/*
 * Takes a snapshot of an avatar's animator as JSON with keys in insertion order. Layer 0 supplies
 * the states, and whatever cannot be read becomes null, so a trace can be written before the
 * avatar is ready.
 */
#include "AnimatorTrace.h"

#include "Engine/Animation/Animator.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

namespace {

nlohmann::ordered_json StateName(const Engine::AnimatorStateInfo& info) {
    return info.Valid() ? nlohmann::ordered_json(info.ShortName()) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json AnimatorTrace::Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) {
    const Engine::Animator* animator = provider.GetAvatarAnimator();
    // Without an animator the whole value is JSON null, not an object with empty fields.
    if (!animator) return nullptr;
    static const int waitMotion = Engine::Animator::StringToHash("WaitMotion");
    const auto& controller = animator->Controller();
    // States are asked for only when a controller and at least one layer exist, because layer 0 is
    // used below.
    const bool playing = controller && animator->LayerCount() > 0;

    nlohmann::ordered_json out;
    out["state"] = playing ? StateName(animator->GetCurrentAnimatorStateInfo(0)) : nlohmann::ordered_json(nullptr);
    // Read only when declared: the animator warns about unknown parameters.
    out["WaitMotion"] = controller && controller->FindParameter(waitMotion) >= 0
                            ? nlohmann::ordered_json(animator->GetInteger(waitMotion))
                            : nlohmann::ordered_json(nullptr);
    const bool crossFading = playing && animator->IsInTransition(0);
    out["crossFading"] = crossFading;
    // The "next" key exists only during a cross-fade.
    if (crossFading) out["next"] = StateName(animator->GetNextAnimatorStateInfo(0));
    return out;
}
