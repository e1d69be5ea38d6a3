#pragma once

#include "Engine/Reactive/Subscription.h"

#include <functional>

namespace Engine {

class Object;

template <class T> struct ObservableHandler { using Type = std::function<void(const T&)>; };
template <> struct ObservableHandler<void> { using Type = std::function<void()>; };

template <class T> class ISubscribable {
public:
    virtual ~ISubscribable() = default;
    virtual Subscription Subscribe(typename ObservableHandler<T>::Type handler, const Object* owner) = 0;
};

// Subscribe-only view of a stream: consumers can listen but never set or push.
template <class T> class Observable {
public:
    using Handler = typename ObservableHandler<T>::Type;

    Observable() = default;
    explicit Observable(ISubscribable<T>& source) : source_(&source) {}

    Subscription Subscribe(Handler handler) const { return source_->Subscribe(std::move(handler), nullptr); }
    // Dropped once owner is destroyed, so a handler never outlives the component it calls.
    Subscription Subscribe(const Object& owner, Handler handler) const {
        return source_->Subscribe(std::move(handler), &owner);
    }

private:
    ISubscribable<T>* source_ = nullptr;
};

} // namespace Engine
