#pragma once

#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Animation/HumanoidPose.h"
#include "Engine/Math/Math.h"
#include "Engine/Math/Types.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Keyframed humanoid motion: rotations of humanoid bones relative to the rest pose and the hips
// offset, in the conventions of HumanoidPose. Immutable once shared.
//
// File form (JSON), keys listed pose by pose:
//   { "duration": 1.2, "loop": true, "grounded": true, "interpolation": "linear",
//     "keys": [ { "time": 0, "hips": [0, 0, 0],
//                 "bones": { "leftUpperArm": [0, 0, 72], "head": [0, 0, 0, 1] } }, ... ] }
// A bone value of three numbers is Euler degrees in the engine's Z-X-Y convention
// (Math::FromEuler), four numbers a quaternion (x, y, z, w). A bone left out of a key has no key
// at that time; its track interpolates between the keys that name it. "hips" is in hips heights
// (see HumanoidPose). Looping clips wrap from the last key back to the first at `duration`.
// "interpolation": "linear" slerps at constant speed, "ease" eases in and out of every key.
// "grounded" (default true) keeps the lowest foot on the ground; a key's "grounding" (0..1)
// overrides it from there on (interpolated), so a jump can let go of the ground in flight and
// give the hips height directly. "base" names a clip file
// (relative to this one) whose tracks fill in the bones this clip has no keys for, so shared
// details such as relaxed hands are written once.
class HumanoidClip {
public:
    enum class Interpolation { Linear, Ease };
    struct RotationKey {
        float time;
        Quaternion value;
    };
    struct PositionKey {
        float time;
        Vector3 value;
    };
    struct ScalarKey {
        float time;
        float value;
    };

    HumanoidClip(std::string name, float duration, bool loop);

    // Throw AnimationAssetError naming the file and the fault.
    static std::shared_ptr<const HumanoidClip> Load(const std::filesystem::path& file);
    // A "base" is looked up relative to the working directory.
    static std::shared_ptr<const HumanoidClip> Parse(std::string_view json, std::string name);

    // Building (before the clip is shared). Keys may come in any order.
    void AddRotationKey(HumanBodyBones bone, float time, const Quaternion& rotation);
    void AddHipsKey(float time, const Vector3& offset);
    void AddGroundingKey(float time, float grounding);
    void SetGrounded(bool grounded) { grounded_ = grounded; }
    void SetInterpolation(Interpolation interpolation) { interpolation_ = interpolation; }

    const std::string& Name() const { return name_; }
    float Duration() const { return duration_; }
    bool Loop() const { return loop_; }
    bool Grounded() const { return grounded_; }
    const std::vector<RotationKey>& Track(HumanBodyBones bone) const { return tracks_[static_cast<std::size_t>(bone)]; }
    const std::vector<PositionKey>& HipsTrack() const { return hips_; }

    // Time in seconds; a looping clip wraps it, another clamps it to 0..duration.
    HumanoidPose Sample(float time) const { return Sample(time, loop_); }
    HumanoidPose Sample(float time, bool loop) const;

private:
    std::string name_;
    float duration_;
    bool loop_;
    bool grounded_ = true;
    Interpolation interpolation_ = Interpolation::Linear;
    std::array<std::vector<RotationKey>, HumanBoneCount> tracks_;
    // Per track, arc k leads from key k to the next one, the last back to the first.
    std::array<std::vector<Math::SlerpArc>, HumanBoneCount> arcs_;
    std::vector<PositionKey> hips_;
    std::vector<ScalarKey> grounding_;
};

} // namespace Engine
