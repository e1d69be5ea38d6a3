#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Reactive/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace Engine {

// The subscriber list behind a stream. Subscribers run in subscription order; one that
// subscribes during a delivery first hears the next one. A subscriber bound to an owner
// object is dropped once that object is gone.
template <class... Args> class Subscribers {
public:
    using Handler = std::function<void(const Args&...)>;

    Subscription Add(Handler handler, const Object* owner) {
        auto active = std::make_shared<bool>(true);
        Entry entry{std::make_shared<const Handler>(std::move(handler)), active, {}, owner != nullptr};
        if (owner) entry.ownerLife = owner->Life();
        entries_.push_back(std::move(entry));
        return Subscription(active);
    }

    void Notify(const Args&... args) {
        const std::size_t count = entries_.size();
        {
            // Dead entries are pruned only by the outermost delivery: a handler that sets the
            // same stream must not shift the entries under the delivery that called it.
            Depth depth(depth_);
            for (std::size_t i = 0; i < count; ++i) {
                // Hold the handler itself: one that subscribes may reallocate the list.
                Entry& e = entries_[i];
                if (!e.Alive()) continue;
                std::shared_ptr<const Handler> h = e.handler;
                (*h)(args...);
            }
        }
        if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.Alive(); });
    }

    std::size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        std::shared_ptr<const Handler> handler; // shared, so a delivery holds it without a copy
        std::shared_ptr<bool> active;
        std::shared_ptr<Object::LifeToken> ownerLife;
        bool bound;
        bool Alive() const {
            if (!*active) return false;
            if (!bound) return true;
            return ownerLife && ownerLife->target && !ownerLife->target->IsDestroyRequested();
        }
    };
    struct Depth {
        int& value;
        explicit Depth(int& v) : value(v) { ++value; }
        ~Depth() { --value; }
    };
    std::vector<Entry> entries_;
    int depth_ = 0;
};

} // namespace Engine
