/*
 * Exercises request handles from both ends: a producer reports through ICallbacks, while a
 * consumer registers handlers with On, reads the state, or awaits the handle in a routine or task.
 * The first kind of outcome decides: a failure after a success is ignored, and so is the reverse.
 * A repeated outcome of the same kind notifies again, and progress still gets through after the
 * end. Seen and Produce turn both sides into short strings, so that a whole exchange can be
 * compared as a list.
 */
#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/ApiRunner.h"
#include "ApiClient/V1/TaskExtension/TaskExtension.h"
#include "Engine/Core/Progress.h"
#include "Engine/Core/Runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

// A null pointer gives the empty string, which lets the table write "no error" as "".
std::string Message(std::exception_ptr ex) {
    try {
        if (ex) std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::exception_ptr Error(const std::string& text) { return std::make_exception_ptr(std::runtime_error(text)); }

// What a consumer saw, one letter per notification.
struct Seen {
    std::vector<std::string> calls;
    // The handlers keep a pointer to this object, so it must stay in place for as long as a handle
    // may call them. The tag tells registrations apart: tag "a" with value 4 is recorded as "aS4".
    Callbacks<int>::SuccessHandler Success(std::string tag) {
        return [this, tag](const int& v) { calls.push_back(tag + "S" + std::to_string(v)); };
    }
    Callbacks<int>::FailureHandler Failure(std::string tag) {
        return [this, tag](std::exception_ptr ex) { calls.push_back(tag + "F" + Message(ex)); };
    }
    Callbacks<int>::ProgressHandler Progress(std::string tag) {
        // Scales the value back to the digit in the step, so "P3" reports 0.3 and is recorded as
        // "P3".
        return [this, tag](float v) { calls.push_back(tag + "P" + std::to_string(static_cast<int>(v * 10))); };
    }
};

// Producer steps by letter: S<n> succeeds with n, F<x> fails with x, P<n> reports n/10.
void Produce(const std::shared_ptr<Callbacks<int>>& handle, const std::vector<std::string>& steps) {
    std::shared_ptr<ICallbacks<int>> producer = handle;
    for (const auto& step : steps) {
        std::string arg = step.substr(1);
        if (step[0] == 'S') producer->Succeeded(std::stoi(arg));
        if (step[0] == 'F') producer->Failed(Error(arg));
        if (step[0] == 'P') producer->Progress(std::stoi(arg) / 10.0f);
    }
}

// The expected state after the steps, with the notifications in order. An empty error means that
// none is stored.
struct TransitionCase {
    const char* name;
    std::vector<std::string> steps;
    bool completed;
    bool failed;
    std::string error;
    std::vector<std::string> calls;
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

class CallbacksTransitions : public ::testing::TestWithParam<TransitionCase> {};

} // namespace

TEST_P(CallbacksTransitions, FollowTheStateTable) {
    const auto& c = GetParam();
    auto handle = std::make_shared<Callbacks<int>>();
    Seen seen;
    handle->On(seen.Success(""), seen.Failure(""), seen.Progress(""));
    Produce(handle, c.steps);
    EXPECT_EQ(handle->IsCompleted(), c.completed);
    EXPECT_EQ(handle->HasError(), c.failed);
    // Waiting ends with either outcome, so it follows from the other two flags.
    EXPECT_EQ(handle->KeepWaiting(), !c.completed && !c.failed);
    EXPECT_EQ(Message(handle->Error()), c.error);
    EXPECT_EQ(seen.calls, c.calls);
    // Result throws for failed handles just as for pending ones.
    if (c.completed) EXPECT_NO_THROW(handle->Result());
    else EXPECT_THROW(handle->Result(), IllegalStateException);
}

// Steps "Fx", "Fy" notify twice and leave "y" as the error, while "S1", "Fx" notify once and stay
// completed. The lambda at the end makes the case name part of the test name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Handles, CallbacksTransitions,
    ::testing::Values(TransitionCase{"Pending", {}, false, false, "", {}},
                      TransitionCase{"ProgressWhilePending", {"P3", "P5"}, false, false, "", {"P3", "P5"}},
                      TransitionCase{"Succeeds", {"S7"}, true, false, "", {"S7"}},
                      TransitionCase{"Fails", {"Fx"}, false, true, "x", {"Fx"}},
                      TransitionCase{"SucceededAgainNotifiesAgain", {"S1", "S2"}, true, false, "", {"S1", "S2"}},
                      TransitionCase{"FailedAfterSucceededIsIgnored", {"S1", "Fx"}, true, false, "", {"S1"}},
                      TransitionCase{"SucceededAfterFailedIsIgnored", {"Fx", "S1"}, false, true, "x", {"Fx"}},
                      TransitionCase{"SecondFailureReplacesTheError", {"Fx", "Fy"}, false, true, "y", {"Fx", "Fy"}},
                      TransitionCase{"ProgressAfterCompletion", {"S1", "P9"}, true, false, "", {"S1", "P9"}},
                      TransitionCase{"ProgressAfterFailure", {"Fx", "P4"}, false, true, "x", {"Fx", "P4"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Callbacks, RegistrationAfterTheOutcomeIsAnsweredAtOnceAndNotStored) {
    auto done = std::make_shared<Callbacks<int>>();
    Seen seen;
    // Registered while pending, so this one is stored.
    done->On(seen.Success("a"));
    Produce(done, {"S4"});
    // Answered on the spot with the known result 4. It does not displace "a", which is why the
    // next success is recorded as "aS5" and not "bS5".
    done->On(seen.Success("b"), seen.Failure("b"));
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"aS4", "bS4"}));
    Produce(done, {"S5"}); // the pending-time registration is still the stored one
    EXPECT_EQ(seen.calls.back(), "aS5");
    // A second success also replaces the stored result, here 4 by 5.
    EXPECT_EQ(done->Result(), 5);

    auto failed = std::make_shared<Callbacks<int>>();
    Produce(failed, {"Fgone"});
    seen.calls.clear();
    // Without a failure handler a late registration on a failed handle stays silent; it does not
    // throw.
    failed->On(seen.Success("c"));
    EXPECT_TRUE(seen.calls.empty()) << "no failure callback given, so nothing runs";
    failed->On(seen.Success("d"), seen.Failure("d"));
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"dFgone"}));
}

TEST(Callbacks, SecondRegistrationWhilePendingReplacesTheFirst) {
    auto handle = std::make_shared<Callbacks<int>>();
    Seen seen;
    handle->On(seen.Success("a"), seen.Failure("a"), seen.Progress("a"));
    handle->On(seen.Success("b")); // omitted failure and progress callbacks clear the earlier ones
    Produce(handle, {"P2", "S3"});
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"bS3"}));
    // The progress value is kept even though no progress handler is registered any more.
    EXPECT_FLOAT_EQ(handle->CurrentProgress(), 0.2f);
}

TEST(Callbacks, ThrowingSuccessCallbackLeavesTheResultStoredButTheHandleIncomplete) {
    auto handle = std::make_shared<Callbacks<int>>();
    handle->On([](const int&) { throw std::runtime_error("handler broke"); });
    std::shared_ptr<ICallbacks<int>> producer = handle;
    // The handler's exception passes through Succeeded to the producer, and the handle does not
    // become completed.
    EXPECT_THROW(producer->Succeeded(8), std::runtime_error);
    EXPECT_FALSE(handle->IsCompleted());
    EXPECT_THROW(handle->Result(), IllegalStateException);
    // Since the handle is still pending, the failure is accepted. This is how a request can report
    // a broken handler on its own handle.
    producer->Failed(Error("after handler"));
    EXPECT_TRUE(handle->HasError());
    // The gate was released by the throw: another thread can read the state.
    bool waiting = true;
    std::thread([&] { waiting = handle->KeepWaiting(); }).join();
    EXPECT_FALSE(waiting);
}

TEST(Callbacks, CallbacksMayUseTheirOwnHandle) {
    auto handle = std::make_shared<Callbacks<int>>();
    std::vector<std::string> seen;
    // The handlers call back into the handle that is notifying them, which would hang if the
    // handle held a lock that its own thread could not take again.
    handle->On(
        [&](const int&) {
            // Completion is set after the success handler returns, so the handle still counts as
            // waiting in here.
            seen.push_back(handle->KeepWaiting() ? "waiting" : "not waiting");
            handle->On([&](const int& v) { seen.push_back("inner " + std::to_string(v)); });
        },
        nullptr, [&](float) { seen.push_back(handle->IsCompleted() ? "p done" : "p pending"); });
    Produce(handle, {"P1", "S6"});
    // Still pending inside its own success callback, so the registration is stored, not answered.
    EXPECT_EQ(seen, (std::vector<std::string>{"p pending", "waiting"}));
    // The second success goes to the inner handler. That registration gave no progress handler, so
    // the outer one is gone too.
    Produce(handle, {"S7"});
    EXPECT_EQ(seen.back(), "inner 7");
}

TEST(Callbacks, HandleWithoutResultFollowsTheSameRules) {
    auto handle = std::make_shared<Callbacks<>>();
    std::shared_ptr<ICallbacks<>> producer = handle;
    int successes = 0, failures = 0;
    handle->On([&] { ++successes; }, [&](std::exception_ptr) { ++failures; });
    EXPECT_TRUE(handle->KeepWaiting());
    producer->Succeeded();
    producer->Failed(Error("late"));
    producer->Succeeded();
    // The late failure between the two successes is dropped, while both successes notify.
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(handle->HasError());
    EXPECT_FALSE(handle->KeepWaiting());
    // A success handler is mandatory, even when the handle has already finished.
    EXPECT_THROW(handle->On(nullptr), std::invalid_argument);
}

TEST(Callbacks, RoutineWaitingOnAHandleResumesInTheFrameAfterTheOutcome) {
    Engine::Runtime runtime;
    auto& runner = runtime.CreateObject("Runner").AddComponent<ApiRunner>();
    auto handle = std::make_shared<Callbacks<std::string>>();
    // -1 is no frame number and marks a routine that has not resumed.
    std::int64_t resumedAt = -1;
    std::string result;
    // The routine gets what it needs as parameters, not captures. Parameters are kept in the
    // coroutine frame, while captures would vanish with the temporary lambda at the end of this
    // statement.
    runner.Run([](std::shared_ptr<Callbacks<std::string>> h, std::int64_t& at, std::string& out) -> Engine::Routine {
        co_await h;
        at = Engine::Runtime::Current()->GetTime().FrameCount();
        out = h->Result();
    }(handle, resumedAt, result));
    for (int frame = 1; frame <= 3; ++frame) runtime.RunFrame(0.1f);
    EXPECT_EQ(resumedAt, -1);
    // Reported between frames 3 and 4, so the routine resumes in frame 4 and not inside this call.
    std::shared_ptr<ICallbacks<std::string>>(handle)->Succeeded("done");
    runtime.RunFrame(0.1f);
    EXPECT_EQ(resumedAt, 4);
    EXPECT_EQ(result, "done");
}

TEST(Callbacks, ProducerOnAnotherThreadReleasesAWaitingRoutine) {
    Engine::Runtime runtime;
    auto& runner = runtime.CreateObject("Runner").AddComponent<ApiRunner>();
    auto handle = std::make_shared<Callbacks<>>();
    bool resumed = false;
    runner.Run([](std::shared_ptr<Callbacks<>> h, bool& flag) -> Engine::Routine {
        co_await h;
        flag = h->HasError();
    }(handle, resumed));
    // The join makes sure the failure is in place before the frame runs. A failure ends the wait
    // like a success does, and the routine then sees HasError.
    std::thread([h = std::shared_ptr<ICallbacks<>>(handle)] { h->Failed(Error("worker")); }).join();
    runtime.RunFrame(0.1f);
    EXPECT_TRUE(resumed);
}

TEST(TaskExtension, TasksOfFinishedHandlesAreAlreadyFinished) {
    auto done = std::make_shared<Callbacks<>>();
    std::shared_ptr<ICallbacks<>>(done)->Succeeded();
    auto task = TaskExtension::ToTask(done);
    // No frame has run: a task made from a finished handle is complete from the start. Without a
    // result type its value is true.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result());

    auto failed = std::make_shared<Callbacks<int>>();
    auto error = Error("stored");
    std::shared_ptr<ICallbacks<int>>(failed)->Failed(error);
    auto faulted = TaskExtension::ToTask(failed);
    ASSERT_TRUE(faulted.IsFaulted());
    // Equal exception pointers mean that the task holds the very same exception object, not a new
    // one with the same text.
    EXPECT_EQ(faulted.Exception(), error);
}

TEST(TaskExtension, TaskForwardsProgressAndKeepsItsFirstResult) {
    auto handle = std::make_shared<Callbacks<int>>();
    std::vector<float> reported;
    auto sink = std::make_shared<Engine::Progress<float>>([&](const float& v) { reported.push_back(v); });
    auto task = TaskExtension::ToTask(handle, sink);
    Produce(handle, {"P2", "P7"});
    EXPECT_FALSE(task.IsCompleted());
    Produce(handle, {"S1", "S2"});
    // A task can finish once, so the second success does not change its value, whereas the
    // handle's own result would move on to 2.
    EXPECT_EQ(task.Result(), 1);
    EXPECT_EQ(reported, (std::vector<float>{0.2f, 0.7f}));
}

TEST(TaskExtension, HandlesAreAwaitableInsideTasks) {
    Engine::Runtime runtime;
    auto values = std::make_shared<Callbacks<int>>();
    auto plain = std::make_shared<Callbacks<>>();
    auto failing = std::make_shared<Callbacks<int>>();
    // As a coroutine the lambda takes the handles as parameters, so they live on after the lambda
    // itself is gone.
    auto consumer = [](auto v, auto p, auto f) -> Engine::Task<std::string> {
        int got = co_await v;
        // A handle without a result yields true on success, which becomes the " ok " in the text.
        bool ok = co_await TaskExtension::GetAwaiter(p);
        try {
            // Awaiting a failed handle throws its stored error here.
            co_await f;
        } catch (const std::exception& e) {
            co_return std::to_string(got) + (ok ? " ok " : " no ") + e.what();
        }
        co_return "not failed";
    }(values, plain, failing);
    Produce(values, {"S3"});
    std::shared_ptr<ICallbacks<>>(plain)->Succeeded();
    Produce(failing, {"Fbroken"});
    // The frame limit turns a consumer that never resumes into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 4 && !consumer.IsCompleted(); ++i) runtime.RunFrame(0.1f);
    ASSERT_TRUE(consumer.IsCompleted());
    EXPECT_EQ(consumer.Result(), "3 ok broken");
}
