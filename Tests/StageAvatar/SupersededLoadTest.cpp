#include "StageRig.h"

#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Scripts/HostBridge.h"
#include "Vrm/ImporterContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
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

// The second request arrives at every stage of the first build: in the frame of the first
// request, while its file is read, before the build's first step, once the build holds GPU
// objects, half-way through them, after it answered. Whatever the timing (a busy machine may
// pass several of these in one frame), each request gets one answer, a success of the first
// comes before the second starts, and the second stays.
TEST_F(SupersededLoadTest, AtAnyPointOfTheEarlierBuildEachLoadAnswersOnce) {
    // A small picture: the frames that draw the avatar are most of this test's time.
    rig->Queue("MainCamera", "InitScreenResolution", R"({"width":90,"height":160})");
    rig->Frames(1);
    const Engine::GraphicsDevice& device = *rig->stage.Graphics();
    baseline = device.LiveObjects();
    ASSERT_EQ(rig->LoadFile(first), "onVrmLoadedFromPath");
    const std::size_t built = device.LiveObjects() - baseline;
    ASSERT_GT(built, 1u);
    // Once the file is read the build has begun, and the avatar on show is gone with its GPU
    // objects: what is alive beyond the baseline is this build's.
    auto building = [&](int frames) { return frames >= 1 && !rig->Loader().Parsing(); };
    struct Point {
        const char* name;
        std::function<bool(int frames)> reached;
    };
    const Point points[] = {
        {"in the frame of the first request", [](int) { return true; }},
        {"while its file is read", [](int frames) { return frames >= 1; }},
        {"before the build's first step", building},
        {"once the build holds GPU objects",
         [&](int frames) { return building(frames) && device.LiveObjects() > baseline; }},
        {"half-way through its GPU objects",
         [&](int frames) { return building(frames) && device.LiveObjects() >= baseline + built / 2; }},
        {"after it answered", [&](int) { return rig->LoadAnswers() > 0; }},
    };

    for (const Point& point : points) {
        SCOPED_TRACE(std::string("second load ") + point.name);
        rig->bridge.Clear();
        announcements = 0;
        rig->Queue("Avatar", "LoadVRMFromPath", first);
        int frames = 0;
        ASSERT_TRUE(rig->RunUntil([&] { return point.reached(frames++) || rig->LoadAnswers() > 0; }));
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

// Loads of bytes (a download's) and of files answer in the order they were asked for, and a later
// one supersedes the earlier whether it waits behind its parse or its build. The bytes answer as
// the download's do; a rejection goes into the same record so that its place shows. A few bytes
// of junk parse long before a file is read and parsed: their result waits behind the file's.
TEST_F(SupersededLoadTest, BytesAndFileLoadsAnswerInRequestOrder) {
    const auto avatarBytes = ReadFileBytes(StageRig::SampleAvatar());
    const std::vector<std::uint8_t> junkBytes(64, 1);
    auto loadBytes = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        rig->Loader().LoadVrmAsync(
            bytes, [name](Engine::SceneObject&) { HostBridge::onVrmLoaded(name); },
            [name](std::exception_ptr) { HostBridge::onFailedToLoadVrm(name); }, true,
            [this, name](std::exception_ptr) {
                const Engine::HostValue arg = name;
                rig->bridge.Invoke("Test", "rejectedVrm", std::span(&arg, 1));
            });
    };
    // "build": frames until every load so far has parsed and the last one's build has begun.
    const std::map<std::string, std::function<void()>> steps = {
        {"file first", [&] { rig->Loader().LoadVRMFromPath(first); }},
        {"file second", [&] { rig->Loader().LoadVRMFromPath(second); }},
        {"bytes avatar", [&] { loadBytes("avatar", avatarBytes); }},
        {"bytes junk", [&] { loadBytes("junk", junkBytes); }},
        {"build", [&] { ASSERT_TRUE(rig->RunUntil([&] { return !rig->Loader().Parsing(); })); }},
    };
    struct Case {
        Strings steps;
        Strings answers;
    };
    const Case cases[] = {
        {{"file first", "bytes avatar", "file second"},
         {"onFailedToLoadVrmFromPath " + first, "onFailedToLoadVrm avatar", "onVrmLoadedFromPath " + second}},
        {{"bytes avatar", "file first"}, {"onFailedToLoadVrm avatar", "onVrmLoadedFromPath " + first}},
        {{"file first", "bytes avatar"}, {"onFailedToLoadVrmFromPath " + first, "onVrmLoaded avatar"}},
        {{"file first", "build", "bytes avatar"}, {"onFailedToLoadVrmFromPath " + first, "onVrmLoaded avatar"}},
        {{"bytes avatar", "build", "file second"}, {"onFailedToLoadVrm avatar", "onVrmLoadedFromPath " + second}},
        {{"file first", "bytes junk"}, {"onFailedToLoadVrmFromPath " + first, "rejectedVrm junk"}},
        {{"bytes junk", "file second"}, {"rejectedVrm junk", "onVrmLoadedFromPath " + second}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& step : c.steps) name += (name.empty() ? "" : ", ") + step;
        SCOPED_TRACE(name);
        rig->Queue("Avatar", "ClearVRM");
        rig->Frames(2);
        rig->bridge.Clear();
        announcements = 0;
        for (const auto& step : c.steps) steps.at(step)();
        ASSERT_TRUE(rig->RunUntil([&] { return Answers().size() >= c.answers.size(); }));
        rig->Frames(20);
        EXPECT_EQ(Answers(), c.answers);
        const bool loaded = c.answers.back().starts_with("onVrmLoaded");
        EXPECT_EQ(announcements, loaded ? 1 : 0);
        if (loaded) {
            ExpectOnlyTheNewerAvatar();
            continue;
        }
        // The junk replaced the avatar on show and built nothing.
        EXPECT_EQ(rig->Registry().Avatar(), nullptr);
        EXPECT_EQ(rig->stage.Graphics()->LiveObjects(), baseline) << rig->stage.Graphics()->LiveObjectsReport();
    }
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

// The scene goes away under a load (the loader with it), while the file is read or once the
// build started: the request still gets its one answer.
TEST_F(SupersededLoadTest, ASceneReloadDuringABuildAnswersItsFailure) {
    auto& workers = rig->Runtime().Service<Engine::WorkerPool>();
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "while the file is read" : "once the build started");
        rig->bridge.Clear();
        // Held, the worker cannot have read the file yet.
        workers.HoldJobs(reading);
        rig->Queue("Avatar", "LoadVRMFromPath", first);
        if (reading) rig->Frames(2);
        else ASSERT_TRUE(rig->WaitForFileReads());
        ASSERT_EQ(rig->LoadAnswers(), 0u);
        ASSERT_EQ(rig->Loader().Parsing(), reading);
        rig->Runtime().LoadScene(rig->stage.Options().SceneFile());
        workers.HoldJobs(false);
        ASSERT_TRUE(rig->WaitForLoadAnswers(1));
        rig->Frames(20);
        EXPECT_EQ(Answers(), Strings{"onFailedToLoadVrmFromPath " + first});
        EXPECT_EQ(rig->Registry().Avatar(), nullptr);
        EXPECT_EQ(rig->stage.Graphics()->LiveObjects(), baseline) << rig->stage.Graphics()->LiveObjectsReport();
    }
    EXPECT_EQ(rig->LoadFile(second), "onVrmLoadedFromPath") << "the new scene's loader works";
}

} // namespace
