#pragma once

// Async/await on the engine's main thread. Engine::Task<T> is an eagerly started coroutine
// type and a handle to a result that arrives later; awaiting one resumes the awaiting
// coroutine through the runtime's main-thread queue (in the next frame), never on a worker.

#include "Engine/Core/Detail/TaskPromise.h"
#include "Engine/Core/Detail/TaskState.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

template <class T> class Task {
public:
    using promise_type = TaskPromise<T>;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    bool IsCompleted() const { return state_ && state_->Done(); }
    bool IsFaulted() const { return state_ && state_->Faulted(); }
    std::exception_ptr Exception() const { return state_ ? state_->Error() : nullptr; }
    // The result; rethrows the failure. Only valid once completed.
    decltype(auto) Result() const { return state_->Get(); }

    // Logs a failure that nobody awaits.
    void Forget(std::string what) const {
        if (!state_) return;
        // Weak: the state holds this continuation, which must not keep the state alive.
        std::weak_ptr<detail::TaskState<T>> weak = state_;
        state_->OnDone([weak, what = std::move(what)] {
            if (auto s = weak.lock())
                if (auto e = s->Error()) detail::LogUnobservedTaskFailure(what, e);
        });
    }

    void ContinueWith(std::function<void(const Task&)> continuation) const {
        Runtime* runtime = detail::CurrentRuntime();
        std::weak_ptr<detail::TaskState<T>> weak = state_;
        state_->OnDone([weak, continuation = std::move(continuation), runtime] {
            auto s = weak.lock();
            if (!s) return;
            detail::PostToMainThread(runtime, [self = Task(std::move(s)), continuation] { continuation(self); });
        });
    }

    bool await_ready() const { return IsCompleted(); }
    void await_suspend(std::coroutine_handle<> awaiting) const {
        Runtime* runtime = detail::CurrentRuntime();
        state_->OnDone([awaiting, runtime] { detail::PostToMainThread(runtime, [awaiting] { awaiting.resume(); }); });
    }
    decltype(auto) await_resume() const { return state_->Get(); }

    const std::shared_ptr<detail::TaskState<T>>& State() const { return state_; }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <class T> Task<T> TaskPromiseBase<T>::get_return_object() { return Task<T>(state); }

} // namespace Engine
