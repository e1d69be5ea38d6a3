/*
 * Connects the end of a coroutine to the shared state of its task: co_return stores a result, an
 * escaping exception stores an error, and either one runs the waiting continuations.
 */
#pragma once

// The coroutine promise of Engine::Task; get_return_object is defined beside Task.

#include "Engine/Core/Detail/TaskState.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace Engine {

template <class T = void> class Task;

template <class T> struct TaskPromiseBase {
    std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Not suspending here lets the frame free itself, so the outcome has to live in the shared
    // state, not in the promise.
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->TrySetException(std::current_exception()); }
};

template <class T> struct TaskPromise : TaskPromiseBase<T> {
    template <class V> void return_value(V&& v) { this->state->TrySetResult(T(std::forward<V>(v))); }
};
template <> struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { this->state->TrySetResult(); }
};

} // namespace Engine
