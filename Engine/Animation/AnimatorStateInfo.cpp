/*
 * Stores a snapshot of a playing state by value and derives its hashes on demand with
 * Animator::StringToHash, the same function that AnimatorController uses for its states, so the
 * two can be compared.
 */
#include "Engine/Animation/AnimatorStateInfo.h"

#include "Engine/Animation/Animator.h"

namespace Engine {

AnimatorStateInfo::AnimatorStateInfo(std::string shortName, std::string fullPath, float normalizedTime, float length,
                                     bool loop)
    : shortName_(std::move(shortName)), fullPath_(std::move(fullPath)), normalizedTime_(normalizedTime),
      length_(length), loop_(loop) {}

int AnimatorStateInfo::ShortNameHash() const { return Animator::StringToHash(shortName_); }
int AnimatorStateInfo::FullPathHash() const { return Animator::StringToHash(fullPath_); }

} // namespace Engine
