/*
 * Checks where and when awaiting coroutines resume after a TaskCompletionSource is completed.
 * Completing a source does not run its awaiters on the spot: they are posted and run on the main
 * thread during a frame, after Update and before LateUpdate. A task that already has its outcome
 * is different, as awaiting it continues without a frame. Failures travel the same path and are
 * rethrown at the await or by Result.
 */
#include "Probe.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Progress.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/Task.h"
#include "Engine/Core/TaskCompletionSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace Engine;
using EngineTests::Journal;
using EngineTests::Probe;
using ::testing::ElementsAre;

namespace {

// The frame stays at -1 if the awaiting code never got past its await.
struct Resumption {
    std::int64_t frame = -1;
    std::thread::id thread;
};

// Writes to the caller's record after the await, so that record must outlive the task. If the
// source fails, the await throws and the record is left untouched.
Task<int> AddOne(Task<int> source, Resumption& where) {
    int v = co_await source;
    where = {Runtime::Current()->GetTime().FrameCount(), std::this_thread::get_id()};
    co_return v + 1;
}

// Turns a failure into an ordinary result, so this task completes even when its source is faulted.
Task<std::string> Describe(Task<int> source) {
    try {
        co_await source;
        co_return "no failure";
    } catch (const std::exception& e) {
        co_return std::string("caught ") + e.what();
    }
}

Task<> Chain(Task<int> source, Journal& journal) {
    Resumption inner;
    int v = co_await AddOne(source, inner); // the inner task finishes in a posted step
    journal.push_back("chain got " + std::to_string(v));
}

} // namespace

TEST(Tasks, AwaitResumesInThePostedStepOnTheMainThread) {
    Journal journal;
    Runtime runtime;
    Probe& p = runtime.CreateObject("P").AddComponent<Probe>(journal, "P");
    runtime.AddSystem(FramePhase::Animation, [&] { journal.push_back("Animation"); });

    TaskCompletionSource<int> fromUpdate, fromWorker;
    Resumption atUpdate, atWorker;
    // Runs at once up to its await and suspends there, as the source has no result yet.
    Task<int> a = AddOne(fromUpdate.GetTask(), atUpdate);
    Task<int> b = AddOne(fromWorker.GetTask(), atWorker);
    EXPECT_FALSE(a.IsCompleted());

    std::thread worker([&] { EXPECT_TRUE(fromWorker.TrySetResult(9)); });
    worker.join();
    EXPECT_FALSE(b.IsCompleted()); // posted, not run on the worker

    p.onUpdate = [&](Probe&) {
        // Acts in frame 2 only; frame 1 is used for the worker's result.
        if (runtime.GetTime().FrameCount() != 2) return;
        EXPECT_TRUE(fromUpdate.TrySetResult(41));
        // Still pending right after the source completes, because the continuation is only posted.
        EXPECT_FALSE(a.IsCompleted());
        journal.push_back("completed");
    };
    journal.clear();
    runtime.RunFrame(0.1f);
    EXPECT_TRUE(b.IsCompleted());
    // The worker's 9 plus 1, resumed in frame 1 on this thread and not on the worker.
    EXPECT_EQ(b.Result(), 10);
    EXPECT_EQ(atWorker.frame, 1);
    EXPECT_EQ(atWorker.thread, std::this_thread::get_id());

    p.onLateUpdate = [&](Probe&) {
        if (runtime.GetTime().FrameCount() == 2) journal.push_back(a.IsCompleted() ? "done" : "pending");
    };
    journal.clear();
    runtime.RunFrame(0.1f);
    // Shows that a source completed in Update has its awaiter finished by LateUpdate of the same
    // frame.
    EXPECT_THAT(journal, ElementsAre("P.Update", "completed", "Animation", "P.LateUpdate", "done", "P.OnPostRender"));
    EXPECT_EQ(a.Result(), 42);
    EXPECT_EQ(atUpdate.frame, 2);

    // The first outcome is final: later attempts return false and the result stays 42.
    EXPECT_FALSE(fromUpdate.TrySetResult(7));
    EXPECT_FALSE(fromUpdate.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(a.Result(), 42);
}

TEST(Tasks, FaultedTasksRethrowOnAwait) {
    LogCapture log;
    Runtime runtime;
    TaskCompletionSource<int> source;
    Task<std::string> described = Describe(source.GetTask());
    Resumption unused;
    // A second awaiter on the same source; both receive the failure.
    Task<int> propagated = AddOne(source.GetTask(), unused);
    source.TrySetException(std::make_exception_ptr(std::runtime_error("boom")));
    runtime.RunFrame(0.1f);

    ASSERT_TRUE(described.IsCompleted());
    EXPECT_EQ(described.Result(), "caught boom");
    ASSERT_TRUE(propagated.IsFaulted());
    EXPECT_THROW(propagated.Result(), std::runtime_error);
    // AddOne threw at its await, before it could write the record.
    EXPECT_EQ(unused.frame, -1);

    // Logs the stored failure with the given text in front.
    propagated.Forget("unobserved");
    EXPECT_TRUE(log.Contains("unobserved: boom"));

    // Awaiting a task that already holds its outcome continues at once.
    Task<std::string> again = Describe(source.GetTask());
    // No frame is run in between, so the result must already be there.
    EXPECT_EQ(again.Result(), "caught boom");
}

TEST(Tasks, NestedTasksAndContinueWith) {
    Journal journal;
    Runtime runtime;
    TaskCompletionSource<int> source;
    Task<> chain = Chain(source.GetTask(), journal);
    std::vector<int> seen;
    source.GetTask().ContinueWith([&](const Task<int>& t) { seen.push_back(t.Result()); });
    source.TrySetResult(1);
    // ContinueWith callbacks are posted too, so nothing has been seen before the frame runs.
    EXPECT_TRUE(seen.empty());
    runtime.RunFrame(0.1f);
    EXPECT_THAT(seen, ElementsAre(1));
    // Inner task resumed in frame 1 and finished; the outer one awaits it through another post.
    for (int i = 0; i < 3 && !chain.IsCompleted(); ++i) runtime.RunFrame(0.1f);
    EXPECT_TRUE(chain.IsCompleted());
    // The source's 1 plus 1 from AddOne. The loop above allows up to three more frames, so the
    // test does not fix how many the second post needs.
    EXPECT_THAT(journal, ElementsAre("chain got 2"));
}

TEST(Tasks, ProgressReportsReachTheHandlerInOrder) {
    std::vector<float> seen;
    Progress<float> progress([&](const float& v) { seen.push_back(v); });
    IProgress<float>& sink = progress;
    // The handler has run by the time Report returns: there is no runtime here, and the values are
    // checked straight away.
    sink.Report(0.25f);
    sink.Report(1.0f);
    EXPECT_THAT(seen, ElementsAre(0.25f, 1.0f));
    Progress<float> silent;
    silent.Report(0.5f); // no handler: nothing happens
}
