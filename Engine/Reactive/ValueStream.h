#pragma once

#include "Engine/Reactive/Observable.h"
#include "Engine/Reactive/Subscribers.h"

namespace Engine {

// Holds the latest value (starting at T's default). Set notifies only on change (exact
// comparison); SetAndForceNotify always notifies. A new subscriber is called at once with the
// held value. Subscribers run synchronously inside the set, in subscription order.
template <class T> class ValueStream : public ISubscribable<T> {
public:
    ValueStream() = default;
    explicit ValueStream(T initial) : value_(std::move(initial)) {}
    ValueStream(const ValueStream&) = delete;
    ValueStream& operator=(const ValueStream&) = delete;

    const T& Value() const { return value_; }

    void Set(const T& value) {
        if (value_ == value) return;
        SetAndForceNotify(value);
    }
    void SetAndForceNotify(const T& value) {
        // Each delivery carries its own value, even if a subscriber sets the stream again.
        T delivered = value;
        value_ = delivered;
        subscribers_.Notify(delivered);
    }

    Observable<T> AsObservable() { return Observable<T>(*this); }

    Subscription Subscribe(typename ObservableHandler<T>::Type handler, const Object* owner) override {
        T current = value_;
        auto subscription = subscribers_.Add(handler, owner);
        handler(current);
        return subscription;
    }

private:
    T value_{};
    Subscribers<T> subscribers_;
};

} // namespace Engine
