#pragma once

#include "Engine/Core/WaitCondition.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Engine {

// Waits one frame: `co_await NextFrame{};`
struct NextFrame {};

// Waits until the predicate holds, re-tested once per frame (tested at once first).
struct WaitUntil {
    std::function<bool()> done;
};

// A resumable routine (C++20 coroutine) stepped by the runtime on the main thread.
//   co_await NextFrame{};            one frame
//   co_await WaitUntil{pred};        until pred() is true
//   co_await condition;              a std::shared_ptr<IWaitCondition> (kept alive while waited on)
//   co_await OtherRoutine();         runs the nested routine to its end
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::function<bool()> keepWaiting;
        std::shared_ptr<void> keepAlive;
        Handle child;
        std::exception_ptr childError;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame) { return {}; }
        auto await_transform(WaitUntil wait) {
            struct Awaiter {
                promise_type& promise;
                std::function<bool()> done;
                bool await_ready() { return done(); }
                void await_suspend(Handle) {
                    promise.keepWaiting = [d = std::move(done)] { return !d(); };
                }
                void await_resume() {}
            };
            return Awaiter{*this, std::move(wait.done)};
        }
        template <class C> auto await_transform(std::shared_ptr<C> condition) {
            static_assert(std::is_base_of_v<IWaitCondition, C>);
            struct Awaiter {
                promise_type& promise;
                std::shared_ptr<C> condition;
                bool await_ready() { return !condition || !condition->KeepWaiting(); }
                void await_suspend(Handle) {
                    promise.keepWaiting = [c = condition.get()] { return c->KeepWaiting(); };
                    promise.keepAlive = condition;
                }
                void await_resume() {}
            };
            return Awaiter{*this, std::move(condition)};
        }
        auto await_transform(Routine&& nested) {
            struct Awaiter {
                promise_type& promise;
                Routine nested;
                bool await_ready() { return !nested.handle_ || nested.StepFirst(); }
                void await_suspend(Handle) { promise.child = nested.Release(); }
                void await_resume() {
                    if (promise.childError) std::rethrow_exception(std::exchange(promise.childError, {}));
                }
            };
            return Awaiter{*this, std::move(nested)};
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    bool Done() const { return !handle_ || handle_.done(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Runs the first step; true when the routine already ended. Rethrows its failure.
    bool StepFirst();
    // One scheduler step: resumes when nothing holds it back; true once ended. Rethrows failure.
    bool Step();

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle Release() { return std::exchange(handle_, {}); }
    void Destroy();
    static bool StepHandle(Handle h);
    static void DestroyChain(Handle h);

    Handle handle_;
};

} // namespace Engine
