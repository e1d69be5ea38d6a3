#pragma once

#include "Engine/Core/Detail/TaskState.h"
#include "Engine/Core/Task.h"

#include <exception>
#include <memory>

namespace Engine {

// Completes a task from outside; later attempts are ignored and return false.
template <class T = void> class TaskCompletionSource {
public:
    Task<T> GetTask() const { return Task<T>(state_); }
    template <class... V> bool TrySetResult(V&&... value) { return state_->TrySetResult(std::forward<V>(value)...); }
    bool TrySetException(std::exception_ptr error) { return state_->TrySetException(error); }

private:
    std::shared_ptr<detail::TaskState<T>> state_ = std::make_shared<detail::TaskState<T>>();
};

} // namespace Engine
