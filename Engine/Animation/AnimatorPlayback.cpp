/*
 * Plays one layer by keeping a clock for the active state and, during a fade, a second one for the
 * outgoing state. Step drives everything: it applies a waiting request, advances the clocks, ends
 * a finished fade, looks for a transition and finally stores the blended pose. outgoing_ having a
 * value is what marks a fade, and transitions are considered only without one. State indices are
 * used unchecked, so they must come from the same layer.
 */
#include "Engine/Animation/AnimatorPlayback.h"

#include <algorithm>
#include <cmath>

namespace Engine {

AnimatorPlayback::AnimatorPlayback(const AnimatorController::Layer& layer) : layer_(&layer) { Restart(); }

// Drops any fade and any waiting request. The pose is sampled at once, so Pose() already shows the
// default state before the first Step.
void AnimatorPlayback::Restart() {
    active_ = {layer_->defaultState, 0};
    outgoing_.reset();
    frozen_.reset();
    pending_.reset();
    fadeElapsed_ = fadeDuration_ = 0;
    enterPending_ = true;
    pose_ = Sample(active_);
}

// The state index must be valid for the layer, as it is not checked here. The position within the
// fade is limited later, in StartFade.
void AnimatorPlayback::RequestCrossFade(int state, float duration, float fixedTimeOffset,
                                        float normalizedTransitionTime) {
    pending_ = Request{state, std::max(0.0f, duration), fixedTimeOffset, normalizedTransitionTime};
}

const AnimatorController::State& AnimatorPlayback::StateAt(int index) const {
    return layer_->states[static_cast<std::size_t>(index)];
}

// A state of length 0 has no meaningful ratio: it reports 0 at the start and 1 as soon as time has
// passed, so an exit time of up to 1 can still be reached.
float AnimatorPlayback::Normalized(const Playing& playing) const {
    float length = StateAt(playing.state).Length();
    if (length > 0) return playing.time / length;
    return playing.time > 0 ? 1.0f : 0.0f;
}

AnimatorStateInfo AnimatorPlayback::InfoOf(const Playing& playing) const {
    const auto& state = StateAt(playing.state);
    return AnimatorStateInfo(state.name, state.fullPath, Normalized(playing), state.Length(), state.loop);
}

AnimatorStateInfo AnimatorPlayback::CurrentInfo() const { return InfoOf(outgoing_ ? *outgoing_ : active_); }

AnimatorStateInfo AnimatorPlayback::NextInfo() const { return outgoing_ ? InfoOf(active_) : AnimatorStateInfo(); }

float AnimatorPlayback::FadeWeight() const {
    if (!outgoing_) return 1;
    return fadeDuration_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeDuration_) : 1.0f;
}

HumanoidPose AnimatorPlayback::Sample(const Playing& playing) const {
    const auto& state = StateAt(playing.state);
    return state.clip ? state.clip->Sample(playing.time, state.loop) : HumanoidPose();
}

void AnimatorPlayback::StartFade(int state, float offsetSeconds, float duration, float elapsed,
                                 std::vector<int>& entered) {
    // pose_ still holds the result of the previous step, so an interrupted fade continues from
    // what was last shown. This must run before outgoing_ is overwritten.
    if (outgoing_) frozen_ = pose_;
    else frozen_.reset();
    outgoing_ = active_;
    active_ = {state, offsetSeconds};
    fadeDuration_ = duration;
    // A request for 0.5 seconds that starts 0.4 of the way through arrives as 0.2 elapsed seconds;
    // values outside the fade are clamped to its ends.
    fadeElapsed_ = std::clamp(elapsed, 0.0f, duration);
    entered.push_back(state);
}

bool AnimatorPlayback::Holds(const AnimatorController::Transition& t, float previous, float normalized, bool loop,
                             std::span<const int> parameters) const {
    // Without exit time and conditions a transition would fire at once forever; it never fires.
    if (!t.hasExitTime && t.conditions.empty()) return false;
    if (t.hasExitTime) {
        float e = t.exitTime;
        bool reached;
        // Without looping the test stays true once the time is past, so conditions may come true
        // later. In a looping state it is true only in the step that crosses the exit time.
        if (!loop) reached = normalized >= e;
        else if (e >= 1) reached = previous < e && normalized >= e;
        else // every cycle, at the fractional exit time
            reached = std::floor(normalized - e) >= 0 && std::floor(normalized - e) > std::floor(previous - e);
        if (!reached) return false;
    }
    for (const auto& c : t.conditions) {
        auto index = static_cast<std::size_t>(c.parameter);
        // A parameter beyond the supplied values reads as 0.
        int value = index < parameters.size() ? parameters[index] : 0;
        if (!c.Holds(value)) return false;
    }
    return true;
}

void AnimatorPlayback::Step(float deltaTime, std::span<const int> parameters, std::vector<int>& entered) {
    if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;
    // Reported before the request is applied, so a cross-fade asked for before the first step
    // lists the default state first and its target second.
    if (enterPending_) {
        enterPending_ = false;
        entered.push_back(active_.state);
    }
    if (pending_) {
        Request r = *pending_;
        pending_.reset();
        StartFade(r.state, r.offset, r.duration, r.normalizedTransitionTime * r.duration, entered);
    }

    // Taken after the request, so it belongs to the state whose clock advances next.
    float previous = Normalized(active_);
    active_.time += deltaTime * StateAt(active_.state).speed;
    if (outgoing_) {
        // A frozen pose stands in for the outgoing state, whose clock therefore stops.
        if (!frozen_) outgoing_->time += deltaTime * StateAt(outgoing_->state).speed;
        fadeElapsed_ += deltaTime;
        if (fadeElapsed_ >= fadeDuration_) {
            outgoing_.reset();
            frozen_.reset();
        }
    }

    // Tested again after the fade may have ended above, so a transition can follow in the same
    // step. At most one is taken per step.
    if (!outgoing_) {
        const auto& state = StateAt(active_.state);
        float normalized = Normalized(active_);
        const AnimatorController::Transition* taken = nullptr;
        for (const auto& t : layer_->anyStateTransitions) {
            if (t.destination == active_.state && !t.canTransitionToSelf) continue;
            if (Holds(t, previous, normalized, state.loop, parameters)) {
                taken = &t;
                break;
            }
        }
        if (!taken)
            for (const auto& t : state.transitions)
                if (Holds(t, previous, normalized, state.loop, parameters)) {
                    taken = &t;
                    break;
                }
        // The offset is a fraction of the destination's length: 0.5 into a clip of 2 seconds
        // starts at 1 second.
        if (taken)
            StartFade(taken->destination, taken->offset * StateAt(taken->destination).Length(), taken->duration, 0,
                      entered);
    }

    // Sampled after the choice of transition, so a state entered just now is already the incoming
    // one. With duration 0 FadeWeight gives 1 at once.
    HumanoidPose incoming = Sample(active_);
    if (outgoing_) pose_ = HumanoidPose::Blend(frozen_ ? *frozen_ : Sample(*outgoing_), incoming, FadeWeight());
    else pose_ = std::move(incoming);
}

} // namespace Engine
