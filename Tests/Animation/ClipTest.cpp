/*
 * Checks that humanoid clip JSON is parsed, sampled and rejected as expected. Clips are written
 * inline as JSON and given to HumanoidClip::Parse; Sample then turns a time into a pose whose bone
 * rotations are compared with yaws built by hand, so an error in the engine's Euler conversion
 * cannot cancel itself out. The cases move from plain interpolation to looping, easing and sparse
 * keys, and end with malformed input that has to raise AnimationAssetError.
 */
#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Animation/HumanoidClip.h"
#include "Engine/Math/Math.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// From the chord lengths: acos of the dot product cannot tell angles below about 0.04 degrees
// apart in float, where one rounding of a fused multiply-add moves it by that much.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    Quaternion ua = Math::Normalize(a), ub = Math::Normalize(b);
    // q and -q are the same rotation, so one is flipped to compare along the shorter arc;
    // otherwise equal rotations could measure as 360 degrees apart.
    if (Math::Dot(ua, ub) < 0) ub = Quat(-ub.x, -ub.y, -ub.z, -ub.w);
    Quaternion diff = Quat(ua.x - ub.x, ua.y - ub.y, ua.z - ub.z, ua.w - ub.w);
    Quaternion sum = Quat(ua.x + ub.x, ua.y + ub.y, ua.z + ub.z, ua.w + ub.w);
    // Unit quaternions lie half the rotation angle apart, and half the chord lengths are the sine
    // and cosine of half of that, hence the factor 4. For rotations 90 degrees apart the
    // quaternions are 45 apart, atan2 gives 22.5, and 4 * 22.5 = 90.
    return 4.0f * std::atan2(std::sqrt(Math::Dot(diff, diff)), std::sqrt(Math::Dot(sum, sum))) * Math::Rad2Deg;
}

// Rotation about Y by `degrees`, written out (independent of FromEuler).
Quaternion YawBy(float degrees) {
    float h = degrees * Math::Deg2Rad / 2;
    return Quat(0, std::sin(h), 0, std::cos(h));
}

} // namespace

TEST(HumanBodyBones, NamesFollowTheVrmHumanoidListAndParseCaseInsensitively) {
    EXPECT_EQ(HumanBoneCount, 55u);
    EXPECT_EQ(ToName(HumanBodyBones::Hips), "hips");
    EXPECT_EQ(ToName(HumanBodyBones::LeftThumbProximal), "leftThumbProximal");
    EXPECT_EQ(ToName(HumanBodyBones::UpperChest), "upperChest");
    EXPECT_EQ(ToName(HumanBodyBones::LastBone), "");
    // Round trip through the name for each real bone. LastBone is left out because its name is
    // empty, and an empty name does not parse.
    for (std::size_t i = 0; i < HumanBoneCount; ++i) {
        auto bone = static_cast<HumanBodyBones>(i);
        EXPECT_EQ(HumanBodyBonesFromName(ToName(bone)), bone);
    }
    EXPECT_EQ(HumanBodyBonesFromName("LEFTUPPERARM"), HumanBodyBones::LeftUpperArm);
    EXPECT_EQ(HumanBodyBonesFromName("RightLittleDistal"), HumanBodyBones::RightLittleDistal);
    EXPECT_FALSE(HumanBodyBonesFromName("tail"));
    EXPECT_FALSE(HumanBodyBonesFromName(""));
}

TEST(HumanoidClip, SamplesKeysWithSlerpAndHipsLinearly) {
    auto clip = HumanoidClip::Parse(R"({"duration": 2, "keys": [
        {"time": 0, "bones": {"head": [0, 0, 0]}, "hips": [0, 0, 0]},
        {"time": 2, "bones": {"head": [0, 90, 0]}, "hips": [0.2, 0.4, 0]}]})",
                                    "turn");
    struct Case {
        float time, yaw;
    };
    // The yaw grows by 45 degrees per second, so t=0.5 gives 22.5. Times 3 and -1 lie outside the
    // clip and hold the nearest end key, since this clip does not loop.
    for (Case c : {Case{0, 0}, Case{0.5f, 22.5f}, Case{1, 45}, Case{2, 90}, Case{3, 90}, Case{-1, 0}}) {
        HumanoidPose pose = clip->Sample(c.time);
        EXPECT_LT(AngleBetween(pose.Get(HumanBodyBones::Head), YawBy(c.yaw)), 0.01f) << "t=" << c.time;
    }
    HumanoidPose half = clip->Sample(1);
    EXPECT_NEAR(half.hipsOffset.x, 0.1f, 1e-5f);
    EXPECT_NEAR(half.hipsOffset.y, 0.2f, 1e-5f);
    // The animated bit is set for a bone that some key names and stays clear for the others, which
    // tells an unkeyed bone from one keyed to zero rotation.
    EXPECT_TRUE(half.animated.test(static_cast<std::size_t>(HumanBodyBones::Head)));
    EXPECT_FALSE(half.animated.test(static_cast<std::size_t>(HumanBodyBones::Neck)));
    EXPECT_EQ(half.grounding, 1.0f);
}

TEST(HumanoidClip, LoopingClipWrapsFromLastKeyToFirst) {
    auto clip = HumanoidClip::Parse(R"({"duration": 1, "loop": true, "keys": [
        {"time": 0, "bones": {"chest": [0, 0, 0]}},
        {"time": 0.5, "bones": {"chest": [0, 60, 0]}}]})",
                                    "swing");
    EXPECT_LT(AngleBetween(clip->Sample(0.25f).Get(HumanBodyBones::Chest), YawBy(30)), 0.01f);
    // Past the last key at 0.5 the clip heads back to its first key, reached at 1.0. At 0.75 it is
    // halfway from 60 to 0, so 30 again; 1.25 wraps to 0.25 and 2.5 wraps to 0.5.
    EXPECT_LT(AngleBetween(clip->Sample(0.75f).Get(HumanBodyBones::Chest), YawBy(30)), 0.01f);
    EXPECT_LT(AngleBetween(clip->Sample(1.25f).Get(HumanBodyBones::Chest), YawBy(30)), 0.01f);
    EXPECT_LT(AngleBetween(clip->Sample(2.5f).Get(HumanBodyBones::Chest), YawBy(60)), 0.01f);
    // The same clip played once holds its last key.
    EXPECT_LT(AngleBetween(clip->Sample(0.75f, false).Get(HumanBodyBones::Chest), YawBy(60)), 0.01f);
}

TEST(HumanoidClip, EaseSlowsNearKeysAndBonesInterpolateBetweenTheKeysThatNameThem) {
    // Three numbers for a bone are Euler angles in degrees, four are a quaternion in x, y, z, w
    // order.
    auto clip = HumanoidClip::Parse(R"({"duration": 1, "interpolation": "ease", "grounded": false, "keys": [
        {"time": 0, "bones": {"neck": [0, 0, 0], "head": [0, 0, 0, 1]}},
        {"time": 0.5, "bones": {"neck": [0, 40, 0]}},
        {"time": 1, "bones": {"neck": [0, 80, 0], "head": [0, 0.7071068, 0, 0.7071068]}}]})",
                                    "ease");
    HumanoidPose pose = clip->Sample(0.25f);
    // The neck has a key at 0.5, so t=0.25 is halfway through its segment, where easing leaves 0.5
    // unchanged: 20 of 40 degrees. The head skips that key and spans 0 to 1, so its fraction is
    // 0.25, eased to 3 * 0.0625 - 2 * 0.015625 = 0.15625, about 14 degrees.
    EXPECT_LT(AngleBetween(pose.Get(HumanBodyBones::Neck), YawBy(20)), 0.01f);
    EXPECT_LT(AngleBetween(pose.Get(HumanBodyBones::Head), YawBy(90 * 0.15625f)), 0.01f); // smoothstep(0.25)
    EXPECT_EQ(pose.grounding, 0.0f);
}

TEST(HumanoidClip, BadFilesFailWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {"[1]", "not a JSON object"},
        {R"({"keys": []})", "duration"},
        {R"({"duration": 1})", "keys"},
        {R"({"duration": 1, "keys": [{"bones": {}}]})", "key 0 has no \"time\""},
        {R"({"duration": 1, "keys": [{"time": 2}]})", "outside"},
        {R"({"duration": 1, "keys": [{"time": 0, "bones": {"tail": [0, 0, 0]}}]})", "unknown bone \"tail\""},
        {R"({"duration": 1, "keys": [{"time": 0, "bones": {"head": [0, 0]}}]})", "3 Euler angles"},
        {R"({"duration": 1, "keys": [{"time": 0, "bones": {"head": [0, 0, 0, 0]}}]})", "zero quaternion"},
        {R"({"duration": 1, "keys": [{"time": 0, "hips": "up"}]})", "\"hips\""},
        {R"({"duration": 1, "interpolation": "cubic", "keys": [{"time": 0}]})", "interpolation"},
        {R"({"duration": 1, "keys": [)", "clip"},
    };
    for (const Case& c : cases) {
        try {
            HumanoidClip::Parse(c.json, "clip");
            // Reached when Parse returns normally. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const AnimationAssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(HumanoidClip::Load("Assets/Animation/no-such.clip.json"), AnimationAssetError);
}
