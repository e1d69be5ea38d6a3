/*
 * Sends named messages to scene objects and checks, through a shared journal and a captured log,
 * which components receive them and how failed sends are reported. Each test builds its own
 * runtime, adds components that write to the journal, and clears it so that lifecycle entries do
 * not mix with the deliveries. Direct sends can be checked as soon as the call returns, while
 * queued ones show up only after a later RunFrame.
 */
#include "Probe.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace Engine;
using EngineTests::Journal;
using EngineTests::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A second class with its own table; shares one method name with Probe.
class Listener : public Component {
public:
    Listener(SceneObject& o, Journal& j) : Component(o), journal_(j) {}
    void Ping(const std::string& text) { journal_.push_back("Listener.Ping(" + text + ")"); }
    // The table is a function-local static, so it is built on the first call, shared by all
    // instances, and the returned pointer stays valid.
    const MessageTable* Messages() const override {
        static const MessageTable table{MessageTable::Method<Listener>("Ping", &Listener::Ping)};
        return &table;
    }

private:
    // Held by reference, so the journal must outlive the component; the tests declare it before
    // the runtime for that reason.
    Journal& journal_;
};

class Silent : public Component {
public:
    using Component::Component;
};

} // namespace

TEST(HostMessages, DispatchByClassTable) {
    LogCapture log;
    Journal journal;
    Runtime runtime;
    SceneObject& o = runtime.CreateObject("Target");
    o.AddComponent<Probe>(journal, "P");
    o.AddComponent<Silent>();
    o.AddComponent<Listener>(journal);
    journal.clear();

    runtime.SendMessage("Target", "Ping", "a");
    // Poke takes no argument, so the text is dropped. Listener has no Poke, yet no warning follows
    // because Probe handled the message.
    runtime.SendMessage("Target", "Poke", "ignored text");
    EXPECT_THAT(journal, ElementsAre("P.Ping(a)", "Listener.Ping(a)", "P.Poke"));
    EXPECT_THAT(log.Entries(), IsEmpty());
}

TEST(HostMessages, FailuresAreLoggedAndDeliveryGoesOn) {
    LogCapture log;
    Journal journal;
    Runtime runtime;
    SceneObject& o = runtime.CreateObject("Target");
    o.AddComponent<Probe>(journal, "P");
    runtime.CreateObject("Sleeping").SetActive(false);
    journal.clear();

    runtime.SendMessage("Target", "Fail", "x");
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("refused x"));

    runtime.SendMessage("Nobody", "Ping", "");
    runtime.SendMessage("Sleeping", "Ping", "");
    runtime.SendMessage("Target", "NoSuchMethod", "");
    // One warning each for the unknown object, the inactive object and the method that no
    // component has.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    EXPECT_TRUE(log.Contains("Nobody"));
    EXPECT_TRUE(log.Contains("NoSuchMethod"));

    runtime.SendMessage("Target", "Ping", "still works");
    EXPECT_THAT(journal, ElementsAre("P.Ping(still works)"));
}

TEST(HostMessages, QueuedFromAnotherThreadRunAtStartOfNextFrame) {
    Journal journal;
    Runtime runtime;
    Probe& p = runtime.CreateObject("Target").AddComponent<Probe>(journal, "P");
    runtime.RunFrame(0.1f);
    journal.clear();

    std::thread sender([&] {
        for (int i = 0; i < 3; ++i) runtime.QueueMessage("Target", "Ping", std::to_string(i));
    });
    // After the join all three messages are queued, yet none has run, because delivery waits for
    // RunFrame.
    sender.join();
    EXPECT_THAT(journal, IsEmpty());

    // Queued during a frame: next frame, not this one.
    p.onUpdate = [&](Probe&) { runtime.QueueMessage("Target", "Poke", ""); };
    runtime.RunFrame(0.1f);
    // The pings run before Update in the order they were queued. Poke, queued by that same Update,
    // is absent here.
    EXPECT_THAT(journal,
                ElementsAre("P.Ping(0)", "P.Ping(1)", "P.Ping(2)", "P.Update", "P.LateUpdate", "P.OnPostRender"));
    journal.clear();
    // Without this the next Update would queue another Poke.
    p.onUpdate = nullptr;
    runtime.RunFrame(0.1f);
    EXPECT_THAT(journal, ElementsAre("P.Poke", "P.Update", "P.LateUpdate", "P.OnPostRender"));
}
