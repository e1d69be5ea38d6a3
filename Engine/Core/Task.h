#pragma once

// Async/await on the engine's main thread. Engine::Task<T> is an eagerly started coroutine
// type and a handle to a result that arrives later; awaiting one resumes the awaiting
// coroutine through the runtime's main-thread queue (in the next frame), never on a worker.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Runtime;

namespace detail {

// Posts to the current runtime's main-thread queue, or runs at once without a runtime.
void PostToMainThread(Runtime* runtime, std::function<void()> action);
Runtime* CurrentRuntime();
void LogUnobservedTaskFailure(std::string_view what, std::exception_ptr error);

template <class T> struct TaskResult {
    std::optional<T> value;
    const T& Get() const { return *value; }
    void Set(T v) { value = std::move(v); }
};
template <> struct TaskResult<void> {};

template <class T> class TaskState {
public:
    bool Done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    bool Faulted() const {
        std::lock_guard lock(mutex_);
        return done_ && error_ != nullptr;
    }
    std::exception_ptr Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    template <class... V> bool TrySetResult(V&&... value) {
        std::vector<std::function<void()>> continuations;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            if constexpr (!std::is_void_v<T>) result_.Set(std::forward<V>(value)...);
            done_ = true;
            continuations.swap(continuations_);
        }
        for (auto& c : continuations) c();
        return true;
    }
    bool TrySetException(std::exception_ptr error) {
        std::vector<std::function<void()>> continuations;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            error_ = error;
            done_ = true;
            continuations.swap(continuations_);
        }
        for (auto& c : continuations) c();
        return true;
    }
    // Runs at once if already done.
    void OnDone(std::function<void()> continuation) {
        {
            std::lock_guard lock(mutex_);
            if (!done_) {
                continuations_.push_back(std::move(continuation));
                return;
            }
        }
        continuation();
    }
    decltype(auto) Get() const {
        std::lock_guard lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<T>) return result_.Get();
    }

private:
    mutable std::mutex mutex_;
    bool done_ = false;
    std::exception_ptr error_;
    TaskResult<T> result_;
    std::vector<std::function<void()>> continuations_;
};

} // namespace detail

template <class T = void> class Task;

template <class T> struct TaskPromiseBase {
    std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->TrySetException(std::current_exception()); }
};

template <class T> struct TaskPromise : TaskPromiseBase<T> {
    template <class V> void return_value(V&& v) { this->state->TrySetResult(T(std::forward<V>(v))); }
};
template <> struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { this->state->TrySetResult(); }
};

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

// Completes a task from outside; later attempts are ignored and return false.
template <class T = void> class TaskCompletionSource {
public:
    Task<T> GetTask() const { return Task<T>(state_); }
    template <class... V> bool TrySetResult(V&&... value) { return state_->TrySetResult(std::forward<V>(value)...); }
    bool TrySetException(std::exception_ptr error) { return state_->TrySetException(error); }

private:
    std::shared_ptr<detail::TaskState<T>> state_ = std::make_shared<detail::TaskState<T>>();
};

// A progress sink: Report hands the value to the handler given at construction.
template <class T> class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Report(const T& value) = 0;
};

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
