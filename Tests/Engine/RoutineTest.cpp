/*
 * Checks when routines take their steps, by recording the frame number at each resumption and
 * comparing the lists after a few frames. A routine runs its first step inside StartRoutine and
 * then moves on at most once per frame, after Update and before LateUpdate. The helper coroutines
 * cover plain waits, nesting, failure and endless loops. They write into locals passed by
 * reference, so those locals must live as long as the routine runs.
 */
#include "Probe.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Routine.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/WaitCondition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Engine;
using EngineTests::Journal;
using EngineTests::Probe;
using EngineTests::RunFrames;
using ::testing::ElementsAre;

namespace {

using Frames = std::vector<std::int64_t>;

// Needs a live Runtime, as it reads the current one. The count is 0 until the first RunFrame.
std::int64_t Frame() { return Runtime::Current()->GetTime().FrameCount(); }

// Records one entry more than it waits: with two waits, started in frame 0, it gives 0, 1, 2.
Routine CountSteps(Frames& steps, int waits) {
    steps.push_back(Frame());
    for (int i = 0; i < waits; ++i) {
        co_await NextFrame{};
        steps.push_back(Frame());
    }
}

class Host : public Component {
public:
    using Component::Component;
};

// Counts how often the scheduler asks. The counter is mutable because KeepWaiting is const.
struct Flag : IWaitCondition {
    bool done = false;
    mutable int reads = 0;
    bool KeepWaiting() const override {
        ++reads;
        return !done;
    }
};

// Lives inside a coroutine, so its destructor shows that the coroutine's frame was really
// destroyed and not just left suspended.
struct Guard {
    bool& freed;
    ~Guard() { freed = true; }
};

// The co_await makes this a coroutine even when wait is false, so the exception reaches whoever
// awaits it: in the first step for false, one frame later for true.
Routine Failing(bool wait) {
    if (wait) co_await NextFrame{};
    throw std::runtime_error("nested broke");
}

Routine CatchingParent(Journal& j, bool wait) {
    try {
        co_await Failing(wait);
    } catch (const std::exception& e) {
        j.push_back(std::string("caught ") + e.what() + " " + std::to_string(Frame()));
    }
    // This wait stands after the handler because C++ does not allow co_await inside a catch block.
    co_await NextFrame{};
    j.push_back("parent goes on " + std::to_string(Frame()));
}

Routine Child(Journal& j, int waits) {
    j.push_back("child begins " + std::to_string(Frame()));
    for (int i = 0; i < waits; ++i) co_await NextFrame{};
    j.push_back("child ends " + std::to_string(Frame()));
}

// Never returns by itself, so the guard can only fire when the routine is destroyed from outside.
Routine Loop(Frames& out, bool& freed) {
    Guard guard{freed};
    for (;;) {
        out.push_back(Frame());
        co_await NextFrame{};
    }
}

} // namespace

TEST(Routines, FirstStepInsideStartThenOneStepPerFrame) {
    Journal journal;
    Runtime runtime;
    Probe& p = runtime.CreateObject("P").AddComponent<Probe>(journal, "P");
    Frames beforeFrames, inUpdate, inLateUpdate;

    p.StartRoutine(CountSteps(beforeFrames, 2));
    EXPECT_THAT(beforeFrames, ElementsAre(0));
    p.onUpdate = [&](Probe& self) {
        // Limits the start to frame 1; otherwise each Update would start another routine.
        if (Frame() != 1) return;
        self.StartRoutine(CountSteps(inUpdate, 2));
        EXPECT_THAT(inUpdate, ElementsAre(1));
    };
    p.onLateUpdate = [&](Probe& self) {
        // Started after this frame's routine steps, yet it gives the same 1, 2, 3 as the one
        // started in Update, which is not stepped a second time in its starting frame.
        if (Frame() == 1) self.StartRoutine(CountSteps(inLateUpdate, 2));
    };
    RunFrames(runtime, 4);
    EXPECT_THAT(beforeFrames, ElementsAre(0, 1, 2));
    EXPECT_THAT(inUpdate, ElementsAre(1, 2, 3));
    EXPECT_THAT(inLateUpdate, ElementsAre(1, 2, 3));
    EXPECT_EQ(runtime.Routines().Count(), 0u);
}

TEST(Routines, WaitUntilIsTestedOncePerFrameAndPassesAtOnceWhenTrue) {
    Runtime runtime;
    Host& host = runtime.CreateObject("H").AddComponent<Host>();
    bool ready = false;
    int tests = 0;
    Frames resumed, immediate;

    // State comes in as parameters, not captures: the lambda object dies at the end of this
    // statement, while the parameters live in the coroutine frame. A capture would dangle after
    // the first suspension.
    host.StartRoutine([](bool& isReady, int& testCount, Frames& resumedAt) -> Routine {
        co_await WaitUntil{[&] {
            ++testCount;
            return isReady;
        }};
        resumedAt.push_back(Frame());
    }(ready, tests, resumed));
    host.StartRoutine([](Frames& out) -> Routine {
        co_await WaitUntil{[] { return true; }};
        out.push_back(Frame());
    }(immediate));
    EXPECT_THAT(immediate, ElementsAre(0));
    // The predicate is tested once during StartRoutine, before any frame.
    EXPECT_EQ(tests, 1);

    RunFrames(runtime, 3);
    // One test at the start plus one in each of frames 1 to 3.
    EXPECT_EQ(tests, 4);
    EXPECT_TRUE(resumed.empty());
    ready = true;
    RunFrames(runtime, 3);
    EXPECT_THAT(resumed, ElementsAre(4));
    // The fifth test, in frame 4, succeeds; frames 5 and 6 add none.
    EXPECT_EQ(tests, 5);
}

TEST(Routines, WaitConditionIsReadOncePerFrameAndResumesAtTheFirstReadAfterCompletion) {
    Journal journal;
    Runtime runtime;
    Probe& p = runtime.CreateObject("P").AddComponent<Probe>(journal, "P");
    auto early = std::make_shared<Flag>();
    auto late = std::make_shared<Flag>();
    // Watches the condition without keeping it alive, to show when the routine lets go of it.
    std::weak_ptr<Flag> lateAlive = late;
    Frames resumedEarly, resumedLate;

    // The shared pointer is a by-value parameter, so the coroutine frame owns a reference for as
    // long as the routine waits.
    auto waitOn = [](std::shared_ptr<IWaitCondition> c, Frames& out) -> Routine {
        co_await c;
        out.push_back(Frame());
    };
    p.StartRoutine(waitOn(early, resumedEarly));
    p.StartRoutine(waitOn(std::move(late), resumedLate)); // the routine holds the only reference
    p.onUpdate = [&](Probe&) {
        if (Frame() == 3) early->done = true; // before this frame's routine steps
    };
    p.onLateUpdate = [&](Probe&) {
        if (Frame() == 3) lateAlive.lock()->done = true; // after them
    };

    RunFrames(runtime, 2);
    // One read at the start, then one in each of frames 1 and 2.
    EXPECT_EQ(early->reads, 3);
    EXPECT_FALSE(lateAlive.expired());
    RunFrames(runtime, 3);
    EXPECT_THAT(resumedEarly, ElementsAre(3));
    // The flag was set after frame 3 had already read it, so the change is seen in frame 4.
    EXPECT_THAT(resumedLate, ElementsAre(4));
    EXPECT_EQ(early->reads, 4);
    // The finished routine has released the last reference.
    EXPECT_TRUE(lateAlive.expired());
}

TEST(Routines, NestedRoutineRunsToItsEndThenParentContinuesSameFrame) {
    Runtime runtime;
    Host& host = runtime.CreateObject("H").AddComponent<Host>();
    Journal journal;
    host.StartRoutine([](Journal& j) -> Routine {
        // A child without waits ends inside this await, so the parent continues in frame 0 without
        // losing a frame.
        co_await Child(j, 0);
        j.push_back("after instant child " + std::to_string(Frame()));
        // Begins in frame 0 and ends in frame 2, where the parent also continues; the parent's own
        // wait then takes it to frame 3.
        co_await Child(j, 2);
        j.push_back("parent continues " + std::to_string(Frame()));
        co_await NextFrame{};
        j.push_back("parent ends " + std::to_string(Frame()));
    }(journal));
    RunFrames(runtime, 5);
    EXPECT_THAT(journal, ElementsAre("child begins 0", "child ends 0", "after instant child 0", "child begins 0",
                                     "child ends 2", "parent continues 2", "parent ends 3"));
}

TEST(Routines, FailuresSurfaceInTheParentOrAreLogged) {
    LogCapture log;
    Runtime runtime;
    Host& host = runtime.CreateObject("H").AddComponent<Host>();
    Journal journal;
    host.StartRoutine(CatchingParent(journal, false));
    host.StartRoutine(CatchingParent(journal, true));

    Frames uncaught;
    host.StartRoutine([](bool firstStep) -> Routine {
        if (firstStep) throw std::runtime_error("first step broke");
        // Makes the lambda a coroutine. Without it, the throw would leave an ordinary function
        // call before StartRoutine received anything.
        co_return;
    }(true));
    host.StartRoutine([](Frames& out) -> Routine {
        co_await Failing(true);
        out.push_back(Frame()); // never reached
    }(uncaught));

    RunFrames(runtime, 4);
    EXPECT_THAT(journal,
                ElementsAre("caught nested broke 0", "parent goes on 1", "caught nested broke 1", "parent goes on 2"));
    EXPECT_TRUE(uncaught.empty());
    // Only the two uncaught failures are logged; those handled in CatchingParent are not.
    EXPECT_EQ(log.Count(LogLevel::Exception), 2u);
    EXPECT_TRUE(log.Contains("first step broke"));
    EXPECT_TRUE(log.Contains("nested broke"));
    EXPECT_EQ(runtime.Routines().Count(), 0u);
}

TEST(Routines, EndWithTheirComponent) {
    Journal journal;
    Runtime runtime;
    Probe& stays = runtime.CreateObject("Stays").AddComponent<Probe>(journal, "Stays");
    SceneObject& goesLater = runtime.CreateObject("Later");
    SceneObject& goesNow = runtime.CreateObject("Now");
    Host& later = goesLater.AddComponent<Host>();
    Host& now = goesNow.AddComponent<Host>();
    Host& stopped = runtime.CreateObject("Stopped").AddComponent<Host>();
    Frames laterSteps, nowSteps, stoppedSteps;
    bool laterFreed = false, nowFreed = false, stoppedFreed = false;
    later.StartRoutine(Loop(laterSteps, laterFreed));
    now.StartRoutine(Loop(nowSteps, nowFreed));
    stopped.StartRoutine(Loop(stoppedSteps, stoppedFreed));
    stays.onUpdate = [&](Probe&) {
        // Update comes before the routine step, so this routine makes no step in frame 2 and its
        // list ends at 1.
        if (Frame() == 2) runtime.Destroy(goesLater);
    };
    runtime.RunFrame(0.1f);
    // Three ways to end a routine are compared: a destroy requested during a frame, an immediate
    // destroy, and a stop that leaves the component in place.
    runtime.DestroyImmediate(goesNow);
    stopped.StopAllRoutines();
    RunFrames(runtime, 3);

    EXPECT_THAT(laterSteps, ElementsAre(0, 1));
    EXPECT_THAT(nowSteps, ElementsAre(0, 1));
    EXPECT_THAT(stoppedSteps, ElementsAre(0, 1));
    EXPECT_TRUE(laterFreed);
    EXPECT_TRUE(nowFreed);
    EXPECT_TRUE(stoppedFreed);
    EXPECT_EQ(runtime.Routines().Count(), 0u);
}
