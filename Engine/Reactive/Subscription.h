#pragma once

#include <memory>

namespace Engine {

// Ends one subscription when disposed; dropping the handle keeps the subscription.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<bool> active) : active_(std::move(active)) {}
    void Dispose() {
        if (active_) *active_ = false;
    }

private:
    std::shared_ptr<bool> active_;
};

} // namespace Engine
