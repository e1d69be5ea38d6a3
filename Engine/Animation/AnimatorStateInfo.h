#pragma once

#include <string>
#include <string_view>

namespace Engine {

// What a layer plays: the state's names and where it is in its clip.
class AnimatorStateInfo {
public:
    AnimatorStateInfo() = default;
    AnimatorStateInfo(std::string shortName, std::string fullPath, float normalizedTime, float length, bool loop);

    // True for the short name ("JUMP00") or the full path ("Base Layer.JUMP00").
    bool IsName(std::string_view name) const {
        return !shortName_.empty() && (name == shortName_ || name == fullPath_);
    }
    bool Valid() const { return !shortName_.empty(); }

    const std::string& ShortName() const { return shortName_; }
    const std::string& FullPath() const { return fullPath_; }
    int ShortNameHash() const;
    int FullPathHash() const;
    // Seconds played divided by the clip length; keeps growing past 1 in a looping state.
    float NormalizedTime() const { return normalizedTime_; }
    float Length() const { return length_; }
    bool Loop() const { return loop_; }

private:
    std::string shortName_;
    std::string fullPath_;
    float normalizedTime_ = 0;
    float length_ = 0;
    bool loop_ = false;
};

} // namespace Engine
