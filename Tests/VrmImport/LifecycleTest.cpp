#include "ImportFixture.h"

#include "Vrm/Parse/ImportError.h"

#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/Renderer.h"

#include <algorithm>

namespace VrmImportTests {
namespace {

class Lifecycle : public ImportTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GodettePath)) GTEST_SKIP() << "fixture not found: " << GodettePath;
        ImportTest::SetUp();
        godette = ReadFile(GodettePath);
        RunFrames(1); // the render system's own targets exist from the first frame on
        baseline = device->LiveObjects();
    }
    void TearDown() override {
        if (runtime) ImportTest::TearDown();
    }
    // Not freed yet (destruction may be pending).
    static bool Alive(const Engine::Ref<Engine::SceneObject>& object) { return object.GetEvenIfDestroyRequested(); }
    std::vector<std::uint8_t> godette;
    std::size_t baseline = 0;
};

// Drawn once, so the renderers made their own GL buffers too; then every GL object goes at
// once and the objects at the end of the frame.
TEST_F(Lifecycle, DisposeFreesEveryGlObjectAtOnce) {
    const std::size_t before = baseline;
    auto context = Load(GodettePath);
    Engine::Ref<Engine::SceneObject> root = context->Root();
    ASSERT_TRUE(root);
    context->ShowMeshes();
    RunFrames(2);
    EXPECT_GT(device->LiveObjects(Engine::GlObjectKind::Texture), 0u);
    EXPECT_GT(device->LiveObjects(Engine::GlObjectKind::Buffer), 0u);

    context->Dispose();
    EXPECT_TRUE(context->Disposed());
    EXPECT_EQ(context->Root(), nullptr);
    EXPECT_EQ(device->LiveObjects(), before) << device->LiveObjectsReport();
    EXPECT_FALSE(root); // destruction requested
    EXPECT_TRUE(Alive(root));
    RunFrames(1);
    EXPECT_FALSE(Alive(root));
    EXPECT_EQ(device->LiveObjects(), before) << device->LiveObjectsReport();
    context->Dispose(); // twice is harmless
}

// A second load disposes the first while it is still building: the first answers once, with
// the disposal, and leaves nothing behind; the second loads. The workers wait until then, as
// they are still decoding on an idle machine: on a busy one they could finish first, and
// the build with them.
TEST_F(Lifecycle, DisposingABuildInProgressAnswersItOnce) {
    auto& workers = runtime->Service<Engine::WorkerPool>();
    for (int framesBeforeDispose : {0, 1, 3}) {
        SCOPED_TRACE(framesBeforeDispose);
        Answer first, second;
        workers.HoldJobs(true);
        auto context = Start(godette, first);
        RunFrames(framesBeforeDispose);
        ASSERT_EQ(first.loaded + first.failed, 0) << "the build finished before it could be disposed";
        context->Dispose();
        workers.HoldJobs(false);
        auto next = Start(godette, second);
        ASSERT_TRUE(RunUntilAnswered(second));
        RunFrames(3);
        EXPECT_EQ(first.loaded, 0);
        ASSERT_EQ(first.failed, 1);
        EXPECT_THROW(std::rethrow_exception(first.error), Vrm::ImportDisposedError);
        EXPECT_NE(first.Message().find("disposed"), std::string::npos) << first.Message();
        EXPECT_EQ(second.loaded, 1) << second.Message();
        EXPECT_EQ(second.failed, 0);

        // Only the second avatar's objects remain.
        std::size_t roots = 0;
        for (auto* o : runtime->Objects()) roots += o->GetTransform().Parent() == nullptr;
        EXPECT_EQ(roots, 1u);
        ASSERT_NE(next->Root(), nullptr);
        next.reset();
        context.reset();
        RunFrames(1);
        EXPECT_EQ(device->LiveObjects(), baseline) << device->LiveObjectsReport();
        EXPECT_TRUE(runtime->Objects().empty());
    }
}

// Destroying the context is a dispose: the build still gets its one answer.
TEST_F(Lifecycle, DestroyingTheContextMidBuildStillAnswers) {
    Answer answer;
    auto context = Start(godette, answer);
    RunFrames(1);
    context.reset();
    ASSERT_TRUE(RunUntilAnswered(answer));
    RunFrames(2);
    EXPECT_EQ(answer.loaded, 0);
    EXPECT_EQ(answer.failed, 1);
    EXPECT_TRUE(runtime->Objects().empty());
}

// A scene change destroys every object, the avatar's half-built ones included: the build fails
// and frees what it made.
TEST_F(Lifecycle, ObjectsDestroyedMidBuildFailTheBuild) {
    Answer answer;
    auto context = Start(godette, answer);
    RunFrames(1);
    ASSERT_EQ(answer.loaded + answer.failed, 0);
    ASSERT_FALSE(runtime->Objects().empty());
    for (auto* o : runtime->Objects())
        if (!o->GetTransform().Parent()) runtime->Destroy(*o);
    ASSERT_TRUE(RunUntilAnswered(answer));
    EXPECT_EQ(answer.failed, 1);
    EXPECT_THROW(std::rethrow_exception(answer.error), Vrm::ImportError);
    EXPECT_EQ(device->LiveObjects(), baseline) << device->LiveObjectsReport();
    EXPECT_EQ(context->Root(), nullptr);
}

TEST_F(Lifecycle, ParseFailureIsTimedAndThrown) {
    Vrm::ImporterContext context(*runtime);
    std::vector<std::uint8_t> truncated(godette.begin(), godette.begin() + 1000);
    EXPECT_THROW(context.ParseGlb(truncated), Vrm::ImportError);
    EXPECT_EQ(context.Speed().Entries().count("ParseGlb"), 1u);

    Vrm::ImporterContext good(*runtime);
    good.ParseGlb(godette);
    EXPECT_GT(good.Speed().Get("ParseGlb").count(), 0);
    EXPECT_THROW(good.ParseGlb(godette), std::logic_error);
}

TEST_F(Lifecycle, BuildingWithoutAParsedFileFailsLater) {
    Vrm::ImporterContext context(*runtime);
    Answer answer;
    context.LoadAsync([&] { ++answer.loaded; },
                      [&](std::exception_ptr e) {
                          ++answer.failed;
                          answer.error = e;
                      });
    EXPECT_EQ(answer.failed, 0); // never from inside the call
    ASSERT_TRUE(RunUntilAnswered(answer));
    EXPECT_EQ(answer.failed, 1);
    EXPECT_THROW(std::rethrow_exception(answer.error), Vrm::ImportError);
    EXPECT_THROW(context.LoadAsync([] {}, [](std::exception_ptr) {}), std::logic_error);
}

// The stage hands completion to its listeners; a listener that disposes must not upset the build.
TEST_F(Lifecycle, HandlersMayDisposeTheirContext) {
    Answer answer;
    auto context = std::make_unique<Vrm::ImporterContext>(*runtime);
    context->ParseGlb(godette);
    context->LoadAsync(
        [&] {
            ++answer.loaded;
            context->ShowMeshes();
            context->Dispose();
        },
        [&](std::exception_ptr e) {
            ++answer.failed;
            answer.error = e;
        });
    ASSERT_TRUE(RunUntilAnswered(answer));
    RunFrames(2);
    EXPECT_EQ(answer.loaded, 1);
    EXPECT_EQ(answer.failed, 0);
    EXPECT_TRUE(runtime->Objects().empty());
    EXPECT_EQ(device->LiveObjects(), baseline) << device->LiveObjectsReport();
    for (const char* label : {"ParseGlb", "Build", "BuildMainThread", "BuildLongestStep", "BuildWorkers"})
        EXPECT_EQ(context->Speed().Entries().count(label), 1u) << label;
}

} // namespace
} // namespace VrmImportTests
