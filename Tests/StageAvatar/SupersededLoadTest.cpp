#include "StageRig.h"

#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Vrm/ImporterContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A load started while an earlier one is still building: the earlier one answers once, as a
// failure of its kind, and leaves the newer load alone.
class SupersededLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(StageRig::SampleAvatar()))
            GTEST_SKIP() << StageRig::SampleAvatar() << " is absent";
        rig = std::make_unique<StageRig>();
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
        const auto bytes = ReadFileBytes(StageRig::SampleAvatar());
        first = dir.Write("first.vrm", bytes).string();
        second = dir.Write("second.vrm", bytes).string();
        rig->Frames(1);
        baseline = rig->stage.Graphics()->LiveObjects();
        rig->Registry().OnAvatarInitialized().Subscribe(rig->Runtime().CreateObject("Listener"),
                                                        [this] { ++announcements; });
    }

    // Every answer the host got, as "method path".
    Strings Answers() const {
        Strings answers;
        for (const auto& call : rig->bridge.Calls())
            if (call.method.find("Vrm") != std::string::npos)
                answers.push_back(call.method + " " + std::get<std::string>(call.args.at(0)));
        return answers;
    }

    // The newer load is the one the registry holds, shown, with nothing else alive.
    void ExpectOnlyTheNewerAvatar() {
        auto* avatar = rig->Registry().Avatar();
        ASSERT_NE(avatar, nullptr);
        ASSERT_NE(rig->Loader().CurrentImporterContext(), nullptr);
        EXPECT_EQ(avatar, rig->Loader().CurrentImporterContext()->Root());
        for (auto* renderer : rig->Registry().GetAvatarSkinedMeshRenderers()) EXPECT_TRUE(renderer->Enabled());
        rig->Frames(1);
        int roots = 0;
        for (auto* object : rig->Runtime().Objects())
            if (object->GetComponent<DorozarIvazAvatar::AvatarComponentProvider>() == nullptr &&
                object->GetTransform().Parent() == nullptr && object->GetTransform().Find("secondary"))
                ++roots;
        EXPECT_EQ(roots, 1) << "one avatar root in the scene";
    }

    TempDir dir;
    std::string first, second;
    std::unique_ptr<StageRig> rig;
    std::size_t baseline = 0;
    int announcements = 0;
};

TEST_F(SupersededLoadTest, TwoLoadsInOneFrameAnswerOnceEachAndTheLaterOneStays) {
    rig->Queue("Avatar", "LoadVRMFromPath", first);
    rig->Queue("Avatar", "LoadVRMFromPath", second);
    ASSERT_TRUE(rig->WaitForLoadAnswers(2));
    rig->Frames(30);
    EXPECT_EQ(Answers(), (Strings{"onFailedToLoadVrmFromPath " + first, "onVrmLoadedFromPath " + second}));
    EXPECT_EQ(announcements, 1);
    ExpectOnlyTheNewerAvatar();
}

// The second request arrives at every stage of the first build: before its first step, while it
// decodes, while it uploads, after it finished. Whatever the timing, each request gets one
// answer, a success of the first comes before the second starts, and the second stays.
TEST_F(SupersededLoadTest, AtAnyPointOfTheEarlierBuildEachLoadAnswersOnce) {
    ASSERT_EQ(rig->LoadFile(first), "onVrmLoadedFromPath");
    int buildFrames = 0;
    {
        rig->bridge.Clear();
        rig->Queue("Avatar", "LoadVRMFromPath", first);
        while (rig->LoadAnswers() == 0 && buildFrames < StageRig::maxLoadFrames) {
            rig->Frames(1);
            ++buildFrames;
        }
        ASSERT_EQ(rig->LoadAnswers(), 1u);
    }
    SCOPED_TRACE("a build takes " + std::to_string(buildFrames) + " frames");
    std::vector<int> delays{0, 1, 2, 3};
    for (int d = 4; d < buildFrames + 3; d = d * 3 / 2) delays.push_back(d);
    delays.push_back(buildFrames - 1);
    delays.push_back(buildFrames);

    for (int delay : delays) {
        SCOPED_TRACE("second load after " + std::to_string(delay) + " frames");
        rig->bridge.Clear();
        announcements = 0;
        rig->Queue("Avatar", "LoadVRMFromPath", first);
        rig->Frames(delay);
        const std::size_t answeredBefore = rig->LoadAnswers();
        rig->Queue("Avatar", "LoadVRMFromPath", second);
        ASSERT_TRUE(rig->WaitForLoadAnswers(2));
        rig->Frames(20);
        const Strings answers = Answers();
        ASSERT_EQ(answers.size(), 2u);
        if (answeredBefore == 1) {
            EXPECT_EQ(answers[0], "onVrmLoadedFromPath " + first);
            EXPECT_EQ(announcements, 2);
        } else {
            EXPECT_EQ(answers[0], "onFailedToLoadVrmFromPath " + first);
            EXPECT_EQ(announcements, 1);
        }
        EXPECT_EQ(answers[1], "onVrmLoadedFromPath " + second);
        ExpectOnlyTheNewerAvatar();
    }
}

TEST_F(SupersededLoadTest, ALaterLoadThatDoesNotParseStillEndsTheEarlierOne) {
    const auto junk = dir.Write("junk.vrm", std::vector<std::uint8_t>(64, 1)).string();
    rig->Queue("Avatar", "LoadVRMFromPath", first);
    rig->Frames(1);
    rig->Queue("Avatar", "LoadVRMFromPath", junk);
    ASSERT_TRUE(rig->WaitForLoadAnswers(1));
    rig->Frames(30);
    EXPECT_EQ(Answers(), Strings{"onFailedToLoadVrmFromPath " + first});
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(rig->Registry().Avatar(), nullptr);
    EXPECT_EQ(rig->stage.Graphics()->LiveObjects(), baseline) << rig->stage.Graphics()->LiveObjectsReport();
}

TEST_F(SupersededLoadTest, ClearingDuringABuildKeepsTheBuildAndItsAnswer) {
    rig->Queue("Avatar", "LoadVRMFromPath", first);
    rig->Frames(1);
    rig->Queue("Avatar", "ClearVRM");
    ASSERT_TRUE(rig->WaitForLoadAnswers(1));
    EXPECT_EQ(Answers(), Strings{"onVrmLoadedFromPath " + first});
    EXPECT_EQ(announcements, 1);
    ExpectOnlyTheNewerAvatar();
}

// The scene goes away under a build (the loader with it): the request still gets its one answer.
TEST_F(SupersededLoadTest, ASceneReloadDuringABuildAnswersItsFailure) {
    rig->Queue("Avatar", "LoadVRMFromPath", first);
    rig->Frames(2);
    ASSERT_EQ(rig->LoadAnswers(), 0u);
    rig->Runtime().LoadScene(rig->stage.Options().SceneFile());
    ASSERT_TRUE(rig->WaitForLoadAnswers(1));
    rig->Frames(20);
    EXPECT_EQ(Answers(), Strings{"onFailedToLoadVrmFromPath " + first});
    EXPECT_EQ(rig->Registry().Avatar(), nullptr);
    EXPECT_EQ(rig->stage.Graphics()->LiveObjects(), baseline) << rig->stage.Graphics()->LiveObjectsReport();
    EXPECT_EQ(rig->LoadFile(second), "onVrmLoadedFromPath") << "the new scene's loader works";
}

} // namespace
