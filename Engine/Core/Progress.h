#pragma once

#include "Engine/Core/IProgress.h"

#include <functional>

namespace Engine {

// Report hands the value to the handler given at construction (none: it is dropped).
template <class T> class Progress : public IProgress<T> {
public:
    Progress() = default;
    explicit Progress(std::function<void(const T&)> handler) : handler_(std::move(handler)) {}
    void Report(const T& value) override {
        if (handler_) handler_(value);
    }

private:
    std::function<void(const T&)> handler_;
};

} // namespace Engine
