/*
 * Holds the single outcome of a task, a value or an exception, together with the callbacks waiting
 * for it, under one mutex. The first TrySet call wins; later ones return false and change nothing.
 * Callbacks run on the completing thread, or on the caller's thread when OnDone comes after
 * completion.
 */
#pragma once

// The shared state behind a Task and its completion source.

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

class Runtime;

namespace detail {

// Posts to the current runtime's main-thread queue, or runs at once without a runtime.
void PostToMainThread(Runtime* runtime, std::function<void()> action);
Runtime* CurrentRuntime();
void LogUnobservedTaskFailure(std::string_view what, std::exception_ptr error);

// The optional lets the state exist before there is a value, so T needs no default constructor.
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

    // The pack is empty for void and holds one value otherwise.
    template <class... V> bool TrySetResult(V&&... value) {
        std::vector<std::function<void()>> continuations;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            if constexpr (!std::is_void_v<T>) result_.Set(std::forward<V>(value)...);
            done_ = true;
            continuations.swap(continuations_);
        }
        // Run after the lock is released, because a continuation that calls Get or Done would
        // otherwise block on the same non-recursive mutex.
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
            // Testing and adding under one lock means a completion cannot slip in between and
            // leave the continuation unrun.
            if (!done_) {
                continuations_.push_back(std::move(continuation));
                return;
            }
        }
        continuation();
    }
    // Call only once done: before that the optional is empty and must not be dereferenced. A
    // stored error is rethrown on every call. The value comes back as a reference into this state,
    // so the state must outlive its use.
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

} // namespace Engine
