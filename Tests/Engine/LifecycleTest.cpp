/*
 * Pins down the order in which a Runtime calls components, routines, timers, posted work, systems
 * and destruction within a frame. Probes append their callbacks to a shared Journal, and each test
 * compares that list with an exact sequence, usually clearing it first to drop setup entries.
 * Objects and components are made through the runtime, which owns them, so tests watch their end
 * through Ref handles or OnDestroy entries. The journal is declared before the runtime and thus
 * outlives it, because shutdown still calls OnDestroy, which writes there.
 */
#include "Probe.h"

#include "Engine/Core/Routine.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/Timers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Engine;
using EngineTests::Journal;
using EngineTests::Probe;
using EngineTests::RunFrames;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Records nothing but its destruction, so a victim can take part in a frame without adding step
// entries to the expected list.
class Doomed : public Component {
public:
    Doomed(SceneObject& o, Journal& j) : Component(o), journal_(j) {}
    void OnDestroy() override { journal_.push_back(Owner().Name() + ".OnDestroy"); }

private:
    Journal& journal_;
};

// Never finishes by itself: it writes one entry, suspends until the next frame and repeats. The
// journal is held by reference and must outlive the routine.
Routine Ticker(Journal& journal) {
    for (;;) {
        journal.push_back("routine");
        co_await NextFrame{};
    }
}

// The systems keep references to both arguments after this function returns, so both must live as
// long as the systems run. The Gui system dispatches its two events itself, which is why the OnGUI
// entries directly follow "Gui".
void AddJournalSystems(Runtime& runtime, Journal& journal) {
    runtime.AddSystem(FramePhase::BeforeRoutines, [&] { journal.push_back("BeforeRoutines"); });
    runtime.AddSystem(FramePhase::Animation, [&] { journal.push_back("Animation"); });
    runtime.AddSystem(FramePhase::AfterLateUpdate, [&] { journal.push_back("AfterLateUpdate"); });
    runtime.AddSystem(FramePhase::Render, [&] { journal.push_back("Render"); });
    runtime.AddSystem(FramePhase::Gui, [&] {
        journal.push_back("Gui");
        runtime.DispatchGui({GuiEventType::Layout});
        runtime.DispatchGui({GuiEventType::Repaint});
    });
    runtime.AddSystem(FramePhase::Present, [&] { journal.push_back("Present"); });
}

} // namespace

TEST(Lifecycle, WholeFrameOrder) {
    Journal journal;
    Runtime runtime;
    AddJournalSystems(runtime, journal);
    SceneObject& victim = runtime.CreateObject("Victim");
    victim.AddComponent<Doomed>(journal);

    Probe& p = runtime.CreateObject("P").AddComponent<Probe>(journal, "P");
    EXPECT_THAT(journal, ElementsAre("P.Awake", "P.OnEnable"));
    journal.clear();

    // A routine runs up to its first co_await inside StartRoutine, so "routine" appears before
    // P.Update in frame one. The timer counts from that frame's clock and, with a delay of one
    // step, is due in frame two.
    p.onStart = [&](Probe& self) {
        self.StartRoutine(Ticker(journal));
        runtime.GetTimers().After(1.0 / 30, [&] { journal.push_back("timer"); });
    };
    // The frame count is already 1 during the first frame, so this acts in the second. The posted
    // call still runs in that frame, after the timers and before Animation, while the victim goes
    // only between Gui and Present.
    p.onUpdate = [&](Probe&) {
        if (runtime.GetTime().FrameCount() != 2) return;
        runtime.Post([&] { journal.push_back("posted"); });
        runtime.Destroy(victim);
    };

    // A message queued between frames is delivered at the head of the next one, even before the
    // receiver's Start.
    runtime.QueueMessage("P", "Ping", "one");
    runtime.RunFrame(1.0f / 30);
    EXPECT_THAT(journal, ElementsAre("P.Ping(one)", "P.Start", "routine", "P.Update", "BeforeRoutines", "Animation",
                                     "P.LateUpdate", "AfterLateUpdate", "Render", "P.OnPostRender", "Gui",
                                     "P.OnGUI(Layout)", "P.OnGUI(Repaint)", "Present"));
    journal.clear();

    runtime.QueueMessage("P", "Ping", "two");
    runtime.RunFrame(1.0f / 30);
    EXPECT_THAT(journal, ElementsAre("P.Ping(two)", "P.Update", "BeforeRoutines", "routine", "timer", "posted",
                                     "Animation", "P.LateUpdate", "AfterLateUpdate", "Render", "P.OnPostRender", "Gui",
                                     "P.OnGUI(Layout)", "P.OnGUI(Repaint)", "Victim.OnDestroy", "Present"));
}

TEST(Lifecycle, StartOnceBeforeFirstUpdateAndLateAdditionsStartNextFrame) {
    Journal journal;
    Runtime runtime;
    SceneObject& o = runtime.CreateObject("O");
    Probe& a = o.AddComponent<Probe>(journal, "A");
    // Adding B in the middle of the update gives it Awake and OnEnable at once, but it gets no
    // step in this frame, not even LateUpdate. In the next frame B.Start comes before A.Update, as
    // pending starts run ahead of the updates.
    a.onUpdate = [&](Probe& self) {
        if (runtime.GetTime().FrameCount() == 1) self.Owner().AddComponent<Probe>(journal, "B");
    };
    journal.clear();

    runtime.RunFrame(0.1f);
    EXPECT_THAT(journal, ElementsAre("A.Start", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate", "A.OnPostRender"));
    journal.clear();
    runtime.RunFrame(0.1f);
    EXPECT_THAT(journal, ElementsAre("B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate",
                                     "A.OnPostRender", "B.OnPostRender"));
}

TEST(Lifecycle, DisabledComponentsAndInactiveObjectsAreNotStepped) {
    Journal journal;
    Runtime runtime;
    SceneObject& parent = runtime.CreateObject("Parent");
    SceneObject& child = runtime.CreateObject("Child", &parent);
    Probe& off = runtime.CreateObject("Off").AddComponent<Probe>(journal, "Off");
    Probe& inChild = child.AddComponent<Probe>(journal, "Child");
    // Both probes are switched off before any frame has run, so their Start is still owed and must
    // come after they are switched on again.
    off.SetEnabled(false);
    parent.SetActive(false);
    journal.clear();

    RunFrames(runtime, 2);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_FALSE(inChild.IsActiveAndEnabled());

    off.SetEnabled(true);
    parent.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("Off.OnEnable", "Child.OnEnable"));
    journal.clear();
    runtime.RunFrame(0.1f);
    // Child is stepped before Off although Off's probe was added and enabled first; the order
    // matches that in which the objects were created.
    EXPECT_THAT(journal, ElementsAre("Child.Start", "Off.Start", "Child.Update", "Off.Update", "Child.LateUpdate",
                                     "Off.LateUpdate", "Child.OnPostRender", "Off.OnPostRender"));

    journal.clear();
    off.SetEnabled(false);
    child.SetActive(false);
    parent.SetActive(false); // the child is inactive itself: nothing changes for it
    child.SetActive(true);
    parent.SetActive(true);
    // Child's probe reports one disable and one enable for four SetActive calls. Reactivating the
    // child under an inactive parent does nothing yet; the enable comes when the parent is active
    // again.
    EXPECT_THAT(journal, ElementsAre("Off.OnDisable", "Child.OnDisable", "Child.OnEnable"));
}

TEST(Lifecycle, DestroyAtEndOfFrameAndDestroyImmediateAtOnce) {
    Journal journal;
    Runtime runtime;
    SceneObject& root = runtime.CreateObject("Root");
    SceneObject& child = runtime.CreateObject("Kid", &root);
    SceneObject& other = runtime.CreateObject("Other");
    Probe& rootProbe = root.AddComponent<Probe>(journal, "Root");
    child.AddComponent<Probe>(journal, "Kid");
    Probe& otherProbe = other.AddComponent<Probe>(journal, "Other");
    // These handles turn empty once destruction is requested, so they can be tested after the
    // objects are gone, when the plain references above may no longer be used.
    Ref<SceneObject> rootRef(root), childRef(child), otherRef(other);
    Ref<Probe> rootProbeRef(rootProbe), otherProbeRef(otherProbe);
    runtime.RunFrame(0.1f);

    bool sawDestroyRequested = false;
    otherProbe.onUpdate = [&](Probe&) {
        // Destroying the root takes its child along, so childRef is empty as well. The objects
        // still exist until the sweep, which is why root can be asked for its state here.
        runtime.Destroy(root);
        // Absent at once, freed at the end of the frame.
        sawDestroyRequested = !rootRef && !childRef && !rootProbeRef && root.IsDestroyRequested();
    };
    journal.clear();
    runtime.RunFrame(0.1f);
    EXPECT_TRUE(sawDestroyRequested);
    // Updated before the request in this frame, then no later step; OnDestroy in the sweep.
    EXPECT_THAT(journal, ElementsAre("Root.Update", "Kid.Update", "Other.Update", "Other.LateUpdate",
                                     "Other.OnPostRender", "Kid.OnDestroy", "Root.OnDestroy"));
    // The sweep has removed the whole subtree, child before parent, so just Other remains.
    EXPECT_EQ(runtime.Find("Root"), nullptr);
    EXPECT_EQ(runtime.Find("Kid"), nullptr);
    EXPECT_EQ(runtime.Objects().size(), 1u);

    journal.clear();
    // The callback refers to root, which the sweep has freed, so it must not run again.
    otherProbe.onUpdate = nullptr;
    // Removing a component leaves its object alive with an empty component list; the object needs
    // a call of its own.
    runtime.DestroyImmediate(otherProbe);
    EXPECT_THAT(journal, ElementsAre("Other.OnDestroy"));
    EXPECT_FALSE(otherProbeRef);
    EXPECT_TRUE(otherRef);
    EXPECT_TRUE(other.Components().empty());
    runtime.DestroyImmediate(other);
    EXPECT_FALSE(otherRef);
    EXPECT_TRUE(runtime.Objects().empty());
    RunFrames(runtime, 2);
}

TEST(Lifecycle, DestroyingAComponentKeepsItsObject) {
    Journal journal;
    Runtime runtime;
    SceneObject& o = runtime.CreateObject("O");
    Probe& a = o.AddComponent<Probe>(journal, "A");
    Probe& b = o.AddComponent<Probe>(journal, "B");
    runtime.RunFrame(0.1f);
    journal.clear();
    // A component may request its own destruction from inside its update: the call returns
    // normally, A gets no later step, and OnDestroy follows B's last step.
    a.onUpdate = [&](Probe& self) { runtime.Destroy(self); };
    runtime.RunFrame(0.1f);
    EXPECT_THAT(journal, ElementsAre("A.Update", "B.Update", "B.LateUpdate", "B.OnPostRender", "A.OnDestroy"));
    EXPECT_EQ(o.GetComponent<Probe>(), &b);
    EXPECT_EQ(runtime.Find("O"), &o);
}

TEST(Lifecycle, DontDestroyOnLoadSurvivesLoadScene) {
    Journal journal;
    Runtime runtime;
    SceneObject& keeper = runtime.CreateObject("Keeper");
    SceneObject& keeperChild = runtime.CreateObject("KeeperChild", &keeper);
    keeperChild.DontDestroyOnLoad(); // marks its root
    runtime.CreateObject("Gone").AddComponent<Probe>(journal, "Gone");
    Ref<SceneObject> keeperRef(keeper), childRef(keeperChild);

    auto scene = std::filesystem::path(::testing::TempDir()) / "lifecycle_scene.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadScene opens the file.
    std::ofstream(scene) << R"({"objects":[{"name":"Fresh"}]})";
    journal.clear();
    runtime.LoadScene(scene);

    EXPECT_THAT(journal, ElementsAre("Gone.OnDestroy"));
    EXPECT_TRUE(keeperRef);
    EXPECT_TRUE(childRef);
    EXPECT_NE(runtime.Find("Fresh"), nullptr);
    EXPECT_EQ(runtime.Find("Gone"), nullptr);
    // Keeper, KeeperChild and Fresh. Marking the child kept its root too, so the whole tree
    // survived.
    EXPECT_EQ(runtime.Objects().size(), 3u);
}

TEST(Lifecycle, RuntimeShutdownRunsOnDestroy) {
    Journal journal;
    {
        // The inner block ends the runtime while the journal is still there to be read.
        Runtime runtime;
        runtime.CreateObject("A").AddComponent<Probe>(journal, "A");
        runtime.RunFrame(0.1f);
        journal.clear();
    }
    EXPECT_THAT(journal, ElementsAre("A.OnDestroy"));
}

TEST(Lifecycle, SystemsBoundToAnOwnerEndWithIt) {
    Runtime runtime;
    SceneObject& owner = runtime.CreateObject("Owner");
    int bound = 0, free = 0;
    // The third argument ties the system to the object's life: once the owner counts as destroyed,
    // the system is no longer called.
    runtime.AddSystem(
        FramePhase::Render, [&] { ++bound; }, Ref<Object>(&owner));
    runtime.AddSystem(FramePhase::Render, [&] {
        ++free;
        // The bound system was added first and has already run when the owner is destroyed in
        // frame two, so it counts 2, while the unbound one goes on to 4.
        if (free == 2) runtime.Destroy(owner); // requested in this frame's Render phase
    });
    RunFrames(runtime, 4);
    EXPECT_EQ(free, 4);
    EXPECT_EQ(bound, 2);
}
