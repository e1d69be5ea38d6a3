#pragma once

#include "Engine/Reactive/Observable.h"
#include "Engine/Reactive/Subscribers.h"

namespace Engine {

// A subject without memory: a push reaches the current subscribers at once, in subscription
// order; a later subscriber hears only later pushes. EventStream<> carries no payload.
template <class T = void> class EventStream : public ISubscribable<T> {
public:
    EventStream() = default;
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    void Push(const T& value) { subscribers_.Notify(value); }
    Observable<T> AsObservable() { return Observable<T>(*this); }
    Subscription Subscribe(typename ObservableHandler<T>::Type handler, const Object* owner) override {
        return subscribers_.Add(std::move(handler), owner);
    }

private:
    Subscribers<T> subscribers_;
};

template <> class EventStream<void> : public ISubscribable<void> {
public:
    EventStream() = default;
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    void Push() { subscribers_.Notify(); }
    Observable<void> AsObservable() { return Observable<void>(*this); }
    Subscription Subscribe(std::function<void()> handler, const Object* owner) override {
        return subscribers_.Add(std::move(handler), owner);
    }

private:
    Subscribers<> subscribers_;
};

} // namespace Engine
