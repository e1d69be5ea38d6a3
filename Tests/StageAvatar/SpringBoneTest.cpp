/*
 * Checks how the hair and accessory chains of loaded avatars move on a running stage, once for
 * each avatar file. Set-up loads the avatar, stops its animator and collects the chain joints
 * once, so positions taken at different times match index by index. The tests let the chains
 * settle, then compare such snapshots: in world space for the sag under gravity, and in head space
 * for the swing after a head turn. Lengths are in metres.
 */
#include "StageRig.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Transform.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Vrm/SpringBone/VRMSpringBone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::HumanBodyBones;
using Positions = std::vector<Engine::Vector3>;

struct AvatarFile {
    const char* name;
    std::filesystem::path path;
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const AvatarFile& c, std::ostream* os) { *os << c.name; }

const AvatarFile avatarFiles[] = {
    {"SampleAvatar", StageRig::SampleAvatar()},
    {"Godette", StageRig::Godette()},
};

// The farthest any one joint moved between two snapshots, 0 for empty ones. `b` must be at least
// as long as `a`.
float Largest(const Positions& a, const Positions& b) {
    float largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, glm::length(a[i] - b[i]));
    return largest;
}

// The avatar's hair and accessories on the running stage. The body holds still (the animator
// is paused), so whatever the chains do comes from gravity and the head alone.
class SpringBoneStageTest : public ::testing::TestWithParam<AvatarFile> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GetParam().path)) GTEST_SKIP() << GetParam().path << " is absent";
        rig = std::make_unique<StageRig>();
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
        rig->Frames(1);
        ASSERT_EQ(rig->LoadFile(GetParam().path), "onVrmLoadedFromPath");
        // Must follow the load, since the animator belongs to the loaded avatar.
        rig->Registry().GetAvatarAnimator()->SetEnabled(false);
        head = rig->Registry().GetAvatarAnimator()->GetBoneTransform(HumanBodyBones::Head);
        ASSERT_NE(head, nullptr);
        bones = rig->SpringBones();
        // The tests divide by the number of joints and would pass without proving anything if
        // there were none.
        ASSERT_GT(bones.size(), 2u);
    }

    // The chains as the head sees them, so a turn of the whole head does not count as a swing.
    Positions InHead() const {
        Positions p;
        for (auto* bone : bones) p.push_back(head->InverseTransformPoint(bone->Position()));
        return p;
    }
    Positions InWorld() const {
        Positions p;
        for (auto* bone : bones) p.push_back(bone->Position());
        return p;
    }
    // Frames until the chains move less than 0.1 mm a frame (at most ten seconds); the frames run.
    int Settle() {
        for (int frame = 1; frame <= 300; ++frame) {
            const Positions before = InHead();
            rig->Frames(1);
            if (Largest(before, InHead()) < 1e-4f) return frame;
        }
        return -1;
    }

    std::unique_ptr<StageRig> rig;
    // These pointers belong to the loaded avatar; loading another one would leave them stale.
    Engine::Transform* head = nullptr;
    std::vector<Engine::Transform*> bones;
};

TEST_P(SpringBoneStageTest, ChainsSettleUnderGravity) {
    const Positions rest = InWorld();
    ASSERT_GT(Settle(), 0) << "the chains come to rest";
    const Positions settled = InWorld();
    // A NaN would slip through the distance checks: std::max keeps its first argument when the
    // second is NaN, so `Largest` would report 0 and the chains would seem settled.
    for (const auto& p : settled) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    rig->Frames(30);
    EXPECT_LT(Largest(settled, InWorld()), 1e-3f) << "and stay there";

    float gravity = 0;
    // The strongest gravity of all the groups decides which expectation applies below.
    for (auto* group : rig->Registry().GetAvatarSecondory()->GetComponents<Vrm::VRMSpringBone>())
        gravity = std::max(gravity, group->gravityPower);
    float drop = 0;
    // Positive when a joint ends lower than it began. The mean is tested, so a few joints may
    // rise: 10 joints with a total drop of 0.02 average 2 mm, above the 0.5 mm limit.
    for (std::size_t i = 0; i < rest.size(); ++i) drop += rest[i].y - settled[i].y;
    if (gravity > 0) EXPECT_GT(drop / static_cast<float>(rest.size()), 5e-4f) << "the chains hang lower than modelled";
    else EXPECT_LT(Largest(rest, settled), 0.01f) << "without gravity the chains keep their modelled shape";
}

TEST_P(SpringBoneStageTest, ChainsSwingWhenTheHeadTurnsAndSettleTurned) {
    ASSERT_GT(Settle(), 0);
    const Positions still = InHead();
    const Engine::Vector3 facing = head->Forward();

    rig->QueueHeadYaw(40);
    float swing = 0;
    for (int frame = 0; frame < 30; ++frame) {
        rig->Frames(1);
        // Keeps the peak over the 30 frames, because the chains may have swung back by the last
        // one.
        swing = std::max(swing, Largest(still, InHead()));
    }
    EXPECT_GT(glm::dot(facing, head->Forward()), 0.0f);
    // The dot product of unit vectors is the cosine of the angle between them: 40 degrees give
    // about 0.77. The two limits accept a turn between about 18 and 90 degrees.
    EXPECT_LT(glm::dot(facing, head->Forward()), 0.95f) << "the head turned";
    EXPECT_GT(swing, 0.005f) << "the chains lag behind the head";

    ASSERT_GT(Settle(), 0) << "and come to rest again";
    EXPECT_LT(Largest(still, InHead()), 0.003f) << "hanging as before, relative to the head";
}

// The names become part of the test names, so they may hold only letters, digits and underscores
// and must differ.
INSTANTIATE_TEST_SUITE_P(Files, SpringBoneStageTest, ::testing::ValuesIn(avatarFiles),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
