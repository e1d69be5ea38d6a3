/*
 * Loads avatars into a full stage, mostly through the messages a host would send, then checks the
 * answers, the scene and the number of live graphics objects. A load passes through a file read, a
 * parse on a worker and a build in later frames, so the tests queue a message and run frames until
 * an answer comes. Object counts taken at known points reveal leaks, and holding the worker pool
 * freezes background work so that a test can see what the main thread does alone.
 */
#include "StageRig.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Engine/Rendering/Texture.h"
#include "Scripts/CameraPositionController.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Vrm/ImporterContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Loads through the host messages on the real stage; every case starts from a running scene.
class AvatarLoadTest : public ::testing::Test {
protected:
    // Skips when the sample avatar or a headless graphics device is absent, so the test bodies can
    // rely on both.
    void SetUp() override {
        if (!std::filesystem::exists(StageRig::SampleAvatar()))
            GTEST_SKIP() << StageRig::SampleAvatar() << " is absent";
        rig = std::make_unique<StageRig>();
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
        // One frame comes first, so that objects the scene creates in it are part of the baseline
        // and not counted as an avatar's.
        rig->Frames(1);
        baseline = Device().LiveObjects();
        listener = &rig->Runtime().CreateObject("Listener");
        // Runs when an avatar is announced and notes how many answers the host had by then; 0
        // means that the listeners came first.
        rig->Registry().OnAvatarInitialized().Subscribe(*listener,
                                                        [this] { announcements.push_back(rig->LoadAnswers()); });
    }

    Engine::GraphicsDevice& Device() { return *rig->stage.Graphics(); }
    Engine::SceneObject* Avatar() { return rig->Registry().Avatar(); }
    const Vrm::ImporterContext* Context() { return rig->Loader().CurrentImporterContext(); }
    float FramedTop() { return rig->Runtime().FindComponent<CameraPositionController>()->Top(); }

    std::unique_ptr<StageRig> rig;
    // Live graphics objects before any avatar was loaded; the count must return to this after a
    // failed parse or build.
    std::size_t baseline = 0;
    Engine::SceneObject* listener = nullptr;
    // The number of load answers the host had each time the avatar was announced.
    std::vector<std::size_t> announcements;
};

TEST_F(AvatarLoadTest, AFileLoadsShowsTheAvatarAndAnswersAfterTheListeners) {
    const std::string path = StageRig::SampleAvatar().string();
    ASSERT_EQ(rig->LoadFile(path), "onVrmLoadedFromPath");
    EXPECT_EQ(rig->StringArgs("onVrmLoadedFromPath"), Strings{path}) << "the path text as the host sent it";
    EXPECT_EQ(announcements, std::vector<std::size_t>{0}) << "listeners once, before the host hears of it";

    ASSERT_NE(Avatar(), nullptr);
    EXPECT_EQ(Avatar(), Context()->Root());
    auto renderers = rig->Registry().GetAvatarSkinedMeshRenderers();
    ASSERT_FALSE(renderers.empty());
    for (auto* renderer : renderers) EXPECT_TRUE(renderer->Enabled()) << "the meshes are shown";
    EXPECT_GT(Device().LiveObjects(), baseline);
}

TEST_F(AvatarLoadTest, AMissingFileAnswersNothingAndKeepsTheAvatar) {
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    // Turns false once the object is destroyed, where a raw pointer would dangle.
    Engine::Ref<Engine::SceneObject> avatar(Avatar());
    const std::size_t live = Device().LiveObjects();
    // Drops the recorded host calls, so that the answer counts below start at 0.
    rig->bridge.Clear();

    // Absent, or a device that would be read without end.
    for (const std::string missing : {"/no/such/dir/avatar.vrm", "/dev/zero"}) {
        Engine::LogCapture log;
        rig->Queue("Avatar", "LoadVRMFromPath", missing);
        ASSERT_TRUE(rig->WaitForFileReads());
        // Extra frames give a late answer time to appear; a check right after the read could pass
        // too early.
        rig->Frames(30);
        EXPECT_EQ(rig->LoadAnswers(), 0u);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains(missing));
    }
    EXPECT_TRUE(avatar) << "a read failure leaves the avatar alone";
    EXPECT_EQ(Avatar(), avatar.Get());
    EXPECT_EQ(Device().LiveObjects(), live);
    // The one announcement is from the first load.
    EXPECT_EQ(announcements.size(), 1u);
}

TEST_F(AvatarLoadTest, AFileThatIsNoGlbAnswersNothingAndTheAvatarDisappears) {
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    Engine::Ref<Engine::SceneObject> avatar(Avatar());
    rig->bridge.Clear();

    TempDir dir;
    const auto junk = dir.Write("junk.vrm", std::vector<std::uint8_t>(200, 0x5a));
    // Starts like a real file, with the magic word glTF and version 2, but gives a total length of
    // 9, less than the 12 bytes of the header itself.
    const auto text = dir.Write("text.vrm", {'g', 'l', 'T', 'F', 2, 0, 0, 0, 9, 0, 0, 0});
    // The first file removes the avatar; the second fails with none on stage, and the count must
    // be back at the baseline both times.
    for (const auto& file : {junk, text}) {
        SCOPED_TRACE(file.string());
        Engine::LogCapture log;
        rig->Queue("Avatar", "LoadVRMFromPath", file.string());
        ASSERT_TRUE(rig->WaitForFileReads());
        rig->Frames(30);
        EXPECT_EQ(rig->LoadAnswers(), 0u);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        EXPECT_FALSE(avatar) << "the previous import was disposed before the parse";
        EXPECT_EQ(Avatar(), nullptr);
        EXPECT_EQ(Device().LiveObjects(), baseline) << "left alive: " << Device().LiveObjectsReport();
    }
    EXPECT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath") << "the stage loads again";
}

TEST_F(AvatarLoadTest, ClearVrmRemovesTheAvatarOnceAndKeepsItsResourcesUntilTheNextLoad) {
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    Engine::Ref<Engine::SceneObject> avatar(Avatar());
    const std::size_t oneAvatar = Device().LiveObjects();
    // The import's textures; the renderers' own GPU buffers go with the renderers.
    std::vector<std::shared_ptr<Engine::Texture>> textures;
    // Shared pointers keep the texture objects readable after the renderers are gone. They don't
    // keep the GPU texture: GlName becomes 0 once the import is released, although the test still
    // holds the pointer.
    for (auto* renderer : rig->Registry().GetAvatarSkinedMeshRenderers())
        for (const auto& material : renderer->Materials())
            if (material && material->Get(Engine::MaterialTexture::Main))
                textures.push_back(material->Get(Engine::MaterialTexture::Main));
    ASSERT_FALSE(textures.empty());
    rig->bridge.Clear();

    Engine::LogCapture log;
    rig->Queue("Avatar", "ClearVRM", "ignored text");
    rig->Frames(1);
    EXPECT_FALSE(avatar);
    EXPECT_EQ(rig->Registry().GetAvatarAnimator(), nullptr);
    EXPECT_EQ(rig->Registry().GetVRMBlendShapeProxy(), nullptr);
    EXPECT_EQ(rig->Registry().GetAvatarSecondory(), nullptr);
    for (const auto& texture : textures) EXPECT_NE(texture->GlName(), 0u) << "the import context still owns it";
    const std::size_t cleared = Device().LiveObjects();

    // A second clear with nothing on stage must be silent: no answer, no warning or error, no
    // change in the count.
    rig->Queue("Avatar", "ClearVRM");
    rig->Frames(10);
    EXPECT_EQ(rig->LoadAnswers(), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error) + log.Count(Engine::LogLevel::Warning), 0u);
    EXPECT_EQ(Device().LiveObjects(), cleared) << "the second clear has nothing to do";
    EXPECT_EQ(announcements.size(), 1u);

    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    for (const auto& texture : textures) EXPECT_EQ(texture->GlName(), 0u) << "the next load freed it";
    // Equal to the count after the first load, so the cleared import's resources were replaced and
    // not added to.
    EXPECT_EQ(Device().LiveObjects(), oneAvatar) << Device().LiveObjectsReport();
}

// A replaced avatar's CPU side (the parsed file, the meshes' arrays) is freed on a worker, not in
// the frame that starts the next build, and freed all the same when the stage ends before the
// worker got to it.
TEST_F(AvatarLoadTest, AReplacedAvatarsDataIsFreedOnAWorkerAlsoWhenTheStageEndsFirst) {
    for (const bool stageEnds : {false, true}) {
        SCOPED_TRACE(stageEnds ? "the stage ends right after the reload starts" : "the stage goes on");
        if (!rig) rig = std::make_unique<StageRig>();
        ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
        // Weak pointers watch the meshes without keeping them alive, so an expired one means that
        // the mesh was freed.
        std::vector<std::weak_ptr<Engine::Mesh>> meshes;
        for (auto* renderer : rig->Registry().GetAvatarSkinedMeshRenderers()) meshes.push_back(renderer->GetMesh());
        ASSERT_FALSE(meshes.empty());
        auto alive = [&] {
            return std::count_if(meshes.begin(), meshes.end(), [](const auto& m) { return !m.expired(); });
        };

        // The reload's file parsed, the workers held: the frame that starts its build releases the
        // avatar on show and leaves the freeing to them.
        auto& workers = rig->Runtime().Service<Engine::WorkerPool>();
        rig->Queue("Avatar", "LoadVRMFromPath", StageRig::SampleAvatar().string());
        rig->Frames(1);
        // The frame before has started the reload; waiting here lets its background work finish
        // before the workers are held, or the parse could not complete.
        workers.WaitIdle();
        // From here on freeing jobs queue up but don't run, so a mesh that disappears was freed on
        // the main thread.
        workers.HoldJobs(true);
        rig->Frames(1);
        ASSERT_FALSE(rig->Loader().Parsing()) << "the build has started";
        rig->Frames(1);
        EXPECT_EQ(alive(), std::ptrdiff_t(meshes.size())) << "nothing of it was freed on the main thread";

        if (stageEnds) {
            // Ends the stage with the freeing still queued; the meshes must be gone when the
            // destructor returns.
            rig.reset();
        } else {
            workers.HoldJobs(false);
            // The second answer is the reload's; the first came from LoadFile above.
            ASSERT_TRUE(rig->WaitForLoadAnswers(2));
            workers.WaitIdle();
        }
        EXPECT_EQ(alive(), 0);
    }
}

TEST_F(AvatarLoadTest, ASecondAvatarFreesTheFirstAndIsBoundAgain) {
    if (!std::filesystem::exists(StageRig::Godette())) GTEST_SKIP() << StageRig::Godette() << " is absent";
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    const std::size_t sampleObjects = Device().LiveObjects();
    const float sampleTop = FramedTop();
    Engine::Ref<Engine::SceneObject> first(Avatar());

    // The mode is held by the manager; the next avatar gets its spring setting when announced.
    rig->Queue("PerformanceManager", "SetPerformanceModeFromNative", "VERY_LOW");
    ASSERT_EQ(rig->LoadFile(StageRig::Godette()), "onVrmLoadedFromPath");
    rig->Frames(1);
    EXPECT_FALSE(first);
    const std::size_t godetteObjects = Device().LiveObjects();
    const float godetteTop = FramedTop();
    EXPECT_GT(std::abs(godetteTop - sampleTop), 0.01f) << "the camera measured the new avatar";
    ASSERT_NE(rig->Registry().GetAvatarSecondory(), nullptr);
    // VERY_LOW switches this object off, and MIDIUM below has it active again on the next avatar.
    EXPECT_FALSE(rig->Registry().GetAvatarSecondory()->ActiveSelf());

    rig->Queue("PerformanceManager", "SetPerformanceModeFromNative", "MIDIUM");
    // Two rounds, so that a leak which grows with each swap shows against the counts from the
    // first loads.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
        EXPECT_EQ(Device().LiveObjects(), sampleObjects) << "only the current avatar's objects live";
        EXPECT_FLOAT_EQ(FramedTop(), sampleTop);
        EXPECT_TRUE(rig->Registry().GetAvatarSecondory()->ActiveSelf());
        ASSERT_EQ(rig->LoadFile(StageRig::Godette()), "onVrmLoadedFromPath");
        EXPECT_EQ(Device().LiveObjects(), godetteObjects);
        EXPECT_FLOAT_EQ(FramedTop(), godetteTop);
    }
    // 2 loads before the loop and 2 in each of its 2 rounds.
    EXPECT_EQ(announcements.size(), 6u) << "every completed load announced once";
    rig->Frames(1);
    int animated = 0;
    for (auto* object : rig->Runtime().Objects())
        if (object->GetComponent<Engine::Animator>()) ++animated;
    EXPECT_EQ(animated, 1) << "no earlier avatar is left in the scene";
}

} // namespace

namespace {

// The byte-array load the service download uses: parsed on a worker, not in the frame that
// asks for it; one callback per build; a parse failure goes to onRejected with neither callback.
TEST_F(AvatarLoadTest, LoadingBytesParsesOnAWorkerAndAnswersThroughTheCallbacks) {
    int loaded = 0, failed = 0;
    Strings rejected;
    Engine::SceneObject* root = nullptr;
    auto onLoaded = [&](Engine::SceneObject& avatar) {
        ++loaded;
        root = &avatar;
    };
    auto onError = [&](std::exception_ptr) { ++failed; };
    auto onRejected = [&](std::exception_ptr failure) {
        try {
            // Rethrowing gives access to the exception behind the pointer, so that its text can be
            // kept.
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            rejected.emplace_back(e.what());
        }
    };

    // Held, the workers cannot parse: what the call and the frames after it do, they do without.
    auto& workers = rig->Runtime().Service<Engine::WorkerPool>();
    workers.HoldJobs(true);
    // Asked for inside a frame, as a finished download does.
    rig->Runtime().Post([&] {
        // 100 equal bytes are no avatar file. Their rejection must not stop the good load
        // requested right behind it.
        rig->Loader().LoadVrmAsync(std::vector<std::uint8_t>(100, 7), onLoaded, onError, true, onRejected);
        rig->Loader().LoadVrmAsync(ReadFileBytes(StageRig::SampleAvatar()), onLoaded, onError, true, onRejected);
    });
    rig->Frames(3);
    EXPECT_TRUE(rig->Loader().Parsing());
    EXPECT_EQ(rig->Loader().CurrentImporterContext(), nullptr) << "nothing was parsed on the main thread";
    EXPECT_EQ(loaded + failed, 0);
    EXPECT_TRUE(rejected.empty());
    workers.HoldJobs(false);

    ASSERT_TRUE(rig->RunUntil([&] { return loaded + failed > 0; }));
    // Further frames would bring out a callback made twice.
    rig->Frames(10);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_NE(rejected[0], "");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(root, Avatar());
    EXPECT_GT(rig->Loader().CurrentImporterContext()->Speed().Get("ParseGlb").count(), 0) << "the parse time is kept";
    EXPECT_EQ(rig->LoadAnswers(), 0u) << "the host hears only of file loads";
    EXPECT_EQ(announcements.size(), 1u);
}

// A build that fails after the parse (its objects were taken away mid-build) answers with
// the failure call and leaves no avatar and nothing allocated.
TEST_F(AvatarLoadTest, ABuildFailureAnswersTheFailureAndLeavesNoAvatar) {
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    // Snapshot of the scene before the reload, used to tell the build's objects from those already
    // there.
    std::vector<Engine::Ref<Engine::SceneObject>> before;
    for (auto* object : rig->Runtime().Objects()) before.emplace_back(object);
    // True for an object without a parent that isn't in the snapshot, which is how the new
    // avatar's root is found while its build is still running.
    auto isNew = [&](Engine::SceneObject* object) {
        for (const auto& ref : before)
            if (ref.Get() == object) return false;
        return object->GetTransform().Parent() == nullptr;
    };

    const std::string path = StageRig::SampleAvatar().string();
    rig->Queue("Avatar", "LoadVRMFromPath", path);
    bool destroyed = false;
    rig->Frames(1);
    // Evaluated repeatedly while frames run: the first pass that finds a new root destroys it
    // mid-build, and later passes wait for the answer. The count must exceed 1 because the first
    // load's answer is still recorded.
    ASSERT_TRUE(rig->RunUntil([&] {
        if (!destroyed)
            for (auto* object : rig->Runtime().Objects())
                if (isNew(object) && object != listener) {
                    rig->Runtime().Destroy(*object);
                    destroyed = true;
                }
        return rig->LoadAnswers() > 1;
    }));
    ASSERT_TRUE(destroyed) << "the build made no root object before it ended";
    rig->Frames(10);
    EXPECT_EQ(rig->StringArgs("onFailedToLoadVrmFromPath"), std::vector<std::string>{path});
    EXPECT_EQ(rig->LoadAnswers(), 2u);
    EXPECT_EQ(Avatar(), nullptr);
    EXPECT_EQ(announcements.size(), 1u);
    // Back to the count before any avatar: neither the replaced one nor the half-built one may
    // leave graphics objects.
    EXPECT_EQ(Device().LiveObjects(), baseline) << Device().LiveObjectsReport();
    EXPECT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
}

} // namespace
