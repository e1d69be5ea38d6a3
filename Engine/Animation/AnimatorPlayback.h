#pragma once

#include "Engine/Animation/AnimatorController.h"
#include "Engine/Animation/AnimatorStateInfo.h"
#include "Engine/Animation/HumanoidPose.h"

#include <optional>
#include <span>
#include <vector>

namespace Engine {

// One animator's playback of one controller layer: the state playing, the state being faded
// out and the cross-fade between them. Requests wait for the next Step. The layer belongs to a
// controller that the animator keeps alive for as long as this playback exists.
class AnimatorPlayback {
public:
    explicit AnimatorPlayback(const AnimatorController::Layer& layer);

    // Back to the default state at its start; the next Step reports it as entered.
    void Restart();
    // Cross-fade to `state` over `duration` seconds, starting `fixedTimeOffset` seconds into it
    // and `normalizedTransitionTime` (0..1) of the way through the fade. A later request before
    // the next Step replaces this one.
    void RequestCrossFade(int state, float duration, float fixedTimeOffset, float normalizedTransitionTime);

    // Applies the pending request, advances the clocks by deltaTime, then, when not fading,
    // takes the first transition that holds (from any state first, then from the playing
    // state). Appends the states entered in this step, in order, to `entered`, and evaluates
    // the pose.
    void Step(float deltaTime, std::span<const int> parameters, std::vector<int>& entered);

    const HumanoidPose& Pose() const { return pose_; }
    bool InTransition() const { return outgoing_.has_value(); }
    // While fading: the state being faded out; otherwise the state playing.
    AnimatorStateInfo CurrentInfo() const;
    // While fading: the state being faded in; otherwise invalid.
    AnimatorStateInfo NextInfo() const;
    // The state faded in or playing, and its info.
    int ActiveState() const { return active_.state; }
    AnimatorStateInfo ActiveInfo() const { return InfoOf(active_); }
    // Share of the fade done, 1 when not fading.
    float FadeWeight() const;

private:
    struct Playing {
        int state = 0;
        float time = 0; // seconds of clip time
    };
    const AnimatorController::State& StateAt(int index) const;
    AnimatorStateInfo InfoOf(const Playing& playing) const;
    float Normalized(const Playing& playing) const;
    HumanoidPose Sample(const Playing& playing) const;
    void StartFade(int state, float offsetSeconds, float duration, float elapsed, std::vector<int>& entered);
    bool Holds(const AnimatorController::Transition& t, float previousNormalized, float normalized, bool loop,
               std::span<const int> parameters) const;

    struct Request {
        int state;
        float duration, offset, normalizedTransitionTime;
    };

    const AnimatorController::Layer* layer_;
    Playing active_;
    std::optional<Playing> outgoing_;
    // When a fade interrupts another, the pose shown at that moment fades out instead.
    std::optional<HumanoidPose> frozen_;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    std::optional<Request> pending_;
    bool enterPending_ = true;
    HumanoidPose pose_;
};

} // namespace Engine
