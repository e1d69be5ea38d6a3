/*
 * Checks that a mode text from the host changes the quality level, the target frame rate and the
 * avatar's spring bones together. Mode queues the text for the PerformanceManager object and runs
 * a frame; the tests then read the manager, the quality settings, the application and the avatar
 * registry. VERY_LOW means level 0, 20 frames a second and no springs, while MIDIUM and ULTRA mean
 * levels 1 and 2 at 30 with springs. Checks that need the sample avatar are left out where it
 * cannot be loaded.
 */
#include "StageRig.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Transform.h"
#include "Engine/Rendering/QualitySettings.h"
#include "Engine/Screen/Application.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/Performance/PerformanceManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Performance::PerformanceMode;
using Rotations = std::vector<Engine::Quaternion>;

// SetUp does not skip without a graphics device, since the quality and frame-rate checks need
// none; only LoadAvatar asks for one.
class PerformanceModeTest : public ::testing::Test {
protected:
    void SetUp() override { rig = std::make_unique<StageRig>(); }

    int Quality() { return Engine::QualitySettings::Of(rig->Runtime()).GetQualityLevel(); }
    int FrameRate() { return Engine::Application::Of(rig->Runtime()).TargetFrameRate(); }
    // Looks the object up by name on every call, so after a scene load it gives the manager that
    // is in the runtime then.
    Performance::PerformanceManager& Manager() {
        return *rig->Runtime().Find("PerformanceManager")->GetComponent<Performance::PerformanceManager>();
    }
    // The frame delivers the message, so the new settings can be read as soon as this returns. It
    // also moves the scene on by one frame.
    void Mode(const std::string& text) {
        rig->Queue("PerformanceManager", "SetPerformanceModeFromNative", text);
        rig->Frames(1);
    }
    // False when the file or the device is missing and also when loading ends with any other
    // callback, so a caller has a single case to handle.
    bool LoadAvatar() {
        if (!std::filesystem::exists(StageRig::SampleAvatar()) || !rig->stage.Graphics()) return false;
        return rig->LoadFile(StageRig::SampleAvatar()) == "onVrmLoadedFromPath";
    }
    // Copies the rotations in the order of SpringBones, so two snapshots compare bone by bone and
    // without any tolerance.
    Rotations SpringRotations() {
        Rotations r;
        for (auto* bone : rig->SpringBones()) r.push_back(bone->LocalRotation());
        return r;
    }

    std::unique_ptr<StageRig> rig;
};

TEST_F(PerformanceModeTest, TheStageStartsInTheMiddleMode) {
    // Level 2 and rate -1 differ from what the middle mode sets, so finding 1 and 30 afterwards
    // proves that the manager wrote them at its start.
    Engine::QualitySettings::Of(rig->Runtime()).SetQualityLevel(2);
    Engine::Application::Of(rig->Runtime()).SetTargetFrameRate(-1);
    rig->Frames(1);
    EXPECT_EQ(Quality(), 1);
    EXPECT_EQ(FrameRate(), 30);
    EXPECT_EQ(Manager().performanceMode(), PerformanceMode::MIDIUM);
}

// Each text arrives after a known mode; a refused text changes nothing and logs nothing.
TEST_F(PerformanceModeTest, TextsSelectModesByExactNameOrAnyNumber) {
    // The mode in `before` makes a refusal visible: a refused text leaves that mode's numbers, 0,
    // 0, 20 without springs for VERY_LOW or 2, 2, 30 with springs for ULTRA.
    struct Case {
        const char* before;
        const char* text;
        int mode, quality, frameRate;
        bool springs;
    };
    // Names must match in case and spelling, and the accepted one is MIDIUM. Numbers are taken
    // even when no mode has them: "5" after VERY_LOW gives mode 5, leaves the quality at 0, and
    // sets 30 and the springs, because only mode 0 lowers those. "2147483648" is one more than a
    // 32-bit int holds and is refused.
    const Case cases[] = {
        {"VERY_LOW", "ULTRA", 2, 2, 30, true},
        {"VERY_LOW", "ultra", 0, 0, 20, false},
        {"VERY_LOW", "Ultra", 0, 0, 20, false},
        {"VERY_LOW", "2", 2, 2, 30, true},
        {"VERY_LOW", "MIDIUM", 1, 1, 30, true},
        {"VERY_LOW", "MEDIUM", 0, 0, 20, false},
        {"VERY_LOW", "1", 1, 1, 30, true},
        {"ULTRA", "VERY_LOW", 0, 0, 20, false},
        {"ULTRA", "0", 0, 0, 20, false},
        // No such quality level: that switch fails quietly, the other two settings apply.
        {"VERY_LOW", "5", 5, 0, 30, true},
        {"ULTRA", "-1", -1, 2, 30, true},
        {"ULTRA", "", 2, 2, 30, true},
        {"ULTRA", "2147483648", 2, 2, 30, true},
        {"ULTRA", "1.0", 2, 2, 30, true},
        {"ULTRA", "VERY_LOW,ULTRA", 2, 2, 30, true},
    };
    const bool withAvatar = LoadAvatar();
    if (!withAvatar) std::printf("no avatar: the spring-bone switch is not checked\n");
    rig->Frames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then \"" + c.text + "\"");
        Mode(c.before);
        // Starts after the known mode is set, so only the text under test could add an entry.
        Engine::LogCapture log;
        Mode(c.text);
        EXPECT_EQ(static_cast<int>(Manager().performanceMode()), c.mode);
        EXPECT_EQ(Quality(), c.quality);
        EXPECT_EQ(FrameRate(), c.frameRate);
        if (withAvatar) {
            EXPECT_EQ(rig->Registry().GetAvatarSecondory()->ActiveSelf(), c.springs);
        }
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(PerformanceModeTest, TheLowestModeFreezesTheSpringBonesWhileTheHeadTurns) {
    if (!LoadAvatar()) GTEST_SKIP() << "the sample avatar cannot be loaded here";
    ASSERT_FALSE(rig->SpringBones().empty());
    // Lets the chains run before the freeze, so the rotations held later come from the simulation.
    rig->Frames(60);

    Mode("VERY_LOW");
    EXPECT_FALSE(rig->Registry().GetAvatarSecondory()->ActiveInHierarchy());
    // Taken after the frame that applied the mode. The comparison below is exact, because springs
    // that are switched off must not write to their bones at all.
    const Rotations frozen = SpringRotations();
    const Engine::Vector3 facing =
        rig->Registry().GetAvatarAnimator()->GetBoneTransform(Engine::HumanBodyBones::Head)->Forward();
    rig->QueueHeadYaw(40);
    for (int frame = 0; frame < 20; ++frame) {
        rig->Frames(1);
        ASSERT_EQ(SpringRotations(), frozen) << "frame " << frame;
    }
    // The dot product of two unit directions is the cosine of the angle between them; below 0.95
    // means a turn of more than about 18 degrees. Without this check, still bones under a still
    // head would pass.
    EXPECT_LT(glm::dot(facing,
                       rig->Registry().GetAvatarAnimator()->GetBoneTransform(Engine::HumanBodyBones::Head)->Forward()),
              0.95f)
        << "the head did turn";

    Mode("MIDIUM");
    EXPECT_TRUE(rig->Registry().GetAvatarSecondory()->ActiveInHierarchy());
    rig->QueueHeadYaw(-40);
    bool moved = false;
    // Stops at the first difference, as one changed rotation is enough.
    for (int frame = 0; frame < 20 && !moved; ++frame) {
        rig->Frames(1);
        moved = SpringRotations() != frozen;
    }
    EXPECT_TRUE(moved) << "the chains swing again";
}

TEST_F(PerformanceModeTest, AModeBeforeTheAvatarReachesItWhenItIsAnnounced) {
    rig->Frames(1);
    Mode("VERY_LOW");
    // These two come before the possible skip, so they are checked on machines without the avatar
    // too.
    EXPECT_EQ(Quality(), 0);
    EXPECT_EQ(FrameRate(), 20);
    if (!LoadAvatar()) GTEST_SKIP() << "the sample avatar cannot be loaded here";
    // No mode text was sent after the load, so the manager must have kept the mode and applied it
    // to the new avatar.
    EXPECT_FALSE(rig->Registry().GetAvatarSecondory()->ActiveSelf());
    EXPECT_EQ(Quality(), 0);
    EXPECT_EQ(FrameRate(), 20);
}

TEST_F(PerformanceModeTest, ASecondManagerFromALaterSceneLoadLeavesTheFirstInCharge) {
    rig->Frames(1);
    // Held as a Ref so that the check after the scene load can tell whether this manager still
    // exists.
    Engine::Ref<Performance::PerformanceManager> first(&Manager());
    // A second manager running its start would set level 1 and 30 frames; VERY_LOW differs in
    // both, so that would show.
    Mode("VERY_LOW");

    rig->Runtime().LoadScene(rig->stage.Options().SceneFile());
    rig->Frames(2);
    EXPECT_TRUE(first);
    int managers = 0;
    // Each comparison adds 0 or 1, so this counts the objects that carry a manager.
    for (auto* object : rig->Runtime().Objects())
        managers += object->GetComponent<Performance::PerformanceManager>() != nullptr;
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(&Manager(), first.Get());
    EXPECT_EQ(Performance::PerformanceManager::Instance(rig->Runtime()), first.Get());
    EXPECT_EQ(Manager().performanceMode(), PerformanceMode::VERY_LOW);
    EXPECT_EQ(Quality(), 0) << "the new manager did not start";
    EXPECT_EQ(FrameRate(), 20);

    // Shows that a message sent by object name still reaches the first manager after the load.
    Mode("ULTRA");
    EXPECT_EQ(first->performanceMode(), PerformanceMode::ULTRA);
    EXPECT_EQ(Quality(), 2);
}

TEST_F(PerformanceModeTest, EachStageHasAManagerOfItsOwn) {
    // Two stages live in one process here, so a manager or a frame rate shared between them would
    // be found out. The text goes only to the other stage, which drops to 20 while this one stays
    // at 30.
    StageRig other;
    rig->Frames(1);
    other.Frames(1);
    auto* mine = rig->Runtime().FindComponent<Performance::PerformanceManager>();
    auto* theirs = other.Runtime().FindComponent<Performance::PerformanceManager>();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(Performance::PerformanceManager::Instance(other.Runtime()), theirs);
    other.Queue("PerformanceManager", "SetPerformanceModeFromNative", "VERY_LOW");
    other.Frames(1);
    EXPECT_EQ(Engine::Application::Of(other.Runtime()).TargetFrameRate(), 20);
    EXPECT_EQ(FrameRate(), 30);
}

} // namespace
