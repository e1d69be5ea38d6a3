/*
 * Checks the two stream kinds against lists of what their subscribers heard. A ValueStream holds a
 * value, hands it to each new subscriber at once and then reports changes; an EventStream holds
 * nothing and delivers each push to those already subscribed. Later tests change the subscriptions
 * or the value in the middle of a delivery, and tie subscriptions to a component's life. Lists are
 * often cleared after subscribing to drop the immediate first value.
 */
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Types.h"
#include "Engine/Reactive/EventStream.h"
#include "Engine/Reactive/ValueStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Owner : public Component {
public:
    using Component::Component;
};

} // namespace

TEST(ValueStream, PlainSetNotifiesOnlyOnExactChange) {
    ValueStream<float> volume;
    Observable<float> view = volume.AsObservable();
    std::vector<float> seen;
    view.Subscribe([&](const float& v) { seen.push_back(v); });
    EXPECT_THAT(seen, ElementsAre(0.0f)); // the held value, at once

    // Equal to the held value, so nobody is notified.
    volume.Set(0.0f);
    volume.Set(0.3f);
    volume.Set(0.3f);
    // The nearest float above 0.3; that it counts as a change shows the comparison has no
    // tolerance.
    const float next = std::nextafter(0.3f, 1.0f);
    volume.Set(next);
    // Notifies although the value is the same, which is why next appears twice.
    volume.SetAndForceNotify(next);
    EXPECT_THAT(seen, ElementsAre(0.0f, 0.3f, next, next));
    EXPECT_EQ(volume.Value(), next);

    std::vector<float> late;
    view.Subscribe([&](const float& v) { late.push_back(v); });
    volume.SetAndForceNotify(1.0f);
    EXPECT_THAT(late, ElementsAre(next, 1.0f));
}

TEST(ValueStream, QuaternionsAndStartingValues) {
    ValueStream<Quaternion> rotation(IdentityQuaternion());
    int calls = 0;
    rotation.AsObservable().Subscribe([&](const Quaternion&) { ++calls; });
    rotation.Set(Quat(0, 0, 0, 1));
    // The single call came from subscribing; setting the identity again is no change.
    EXPECT_EQ(calls, 1);
    rotation.Set(Quat(0, 0, 0, 0));
    EXPECT_EQ(calls, 2);
}

TEST(EventStream, NoMemorySubscriptionOrderAndPayloadless) {
    EventStream<std::string> motions;
    std::vector<std::string> seen;
    // Lost, since an event stream keeps nothing for later subscribers.
    motions.Push("before anyone listens");
    // The returned Subscription is discarded, yet deliveries continue: dropping the handle does
    // not unsubscribe, only Dispose does.
    motions.AsObservable().Subscribe([&](const std::string& s) { seen.push_back("a:" + s); });
    motions.AsObservable().Subscribe([&](const std::string& s) { seen.push_back("b:" + s); });
    motions.Push("JUMP00");
    // Equal events in a row are both delivered, unlike equal values in a ValueStream.
    motions.Push("JUMP00");
    EXPECT_THAT(seen, ElementsAre("a:JUMP00", "b:JUMP00", "a:JUMP00", "b:JUMP00"));

    EventStream<> reset;
    int resets = 0;
    Subscription s = reset.AsObservable().Subscribe([&] { ++resets; });
    reset.Push();
    s.Dispose();
    reset.Push();
    EXPECT_EQ(resets, 1);
}

TEST(Streams, SubscribingDuringADeliveryHearsTheNextOne) {
    EventStream<int> events;
    ValueStream<int> value;
    std::vector<std::string> seen;
    bool added = false;
    events.AsObservable().Subscribe([&](const int& v) {
        seen.push_back("first " + std::to_string(v));
        // Without this check the second push would add another pair of subscribers.
        if (added) return;
        added = true;
        // Joins while 1 is being delivered, so it first hears 2. The value subscription below
        // still gets its held 0 at once, in the middle of the delivery.
        events.AsObservable().Subscribe([&](const int& w) { seen.push_back("inner " + std::to_string(w)); });
        value.AsObservable().Subscribe([&](const int& w) { seen.push_back("value " + std::to_string(w)); });
    });
    events.Push(1);
    events.Push(2);
    EXPECT_THAT(seen, ElementsAre("first 1", "value 0", "first 2", "inner 2"));
}

TEST(Streams, ReentrantSetAndDeadSubscribersDoNotDisturbDelivery) {
    // A subscriber that sets the same stream while a dropped subscription waits to be pruned.
    ValueStream<int> value;
    std::vector<std::string> seen;
    Subscription dropped = value.AsObservable().Subscribe([](const int&) {});
    value.AsObservable().Subscribe([&](const int& v) {
        seen.push_back("a" + std::to_string(v));
        // The nested Set runs its whole delivery before the outer one goes on. So b hears 2 first
        // and then the 1 that the outer delivery still carries, while the stream holds 2.
        if (v == 1) value.Set(2);
    });
    value.AsObservable().Subscribe([&](const int& v) { seen.push_back("b" + std::to_string(v)); });
    seen.clear();
    // Disposed just before Set, so the dead entry is still listed when the nested delivery begins.
    dropped.Dispose();
    value.Set(1);
    EXPECT_THAT(seen, ElementsAre("a1", "a2", "b2", "b1"));
    EXPECT_EQ(value.Value(), 2);
}

TEST(Streams, OwnerBoundSubscriptionsEndWithTheOwner) {
    Runtime runtime;
    SceneObject& o = runtime.CreateObject("O");
    Owner& shortLived = o.AddComponent<Owner>();
    Owner& longLived = runtime.CreateObject("L").AddComponent<Owner>();
    EventStream<int> events;
    ValueStream<float> value;
    std::vector<std::string> seen;
    // Passing a component ties the subscription to its life, with no handle to keep.
    events.AsObservable().Subscribe(shortLived, [&](const int& v) { seen.push_back("short " + std::to_string(v)); });
    events.AsObservable().Subscribe(longLived, [&](const int& v) { seen.push_back("long " + std::to_string(v)); });
    value.AsObservable().Subscribe(shortLived, [&](const float&) { seen.push_back("value"); });
    // Drops the entry that the value stream wrote on subscribing.
    seen.clear();

    events.Push(1);
    runtime.Destroy(shortLived); // requested: already absent
    events.Push(2);
    value.Set(1.0f);
    // Carries out the requested destroy; the long-lived owner's subscription is unaffected.
    runtime.RunFrame(0.1f);
    events.Push(3);
    EXPECT_THAT(seen, ElementsAre("short 1", "long 1", "long 2", "long 3"));
}
