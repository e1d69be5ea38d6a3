#pragma once

#include "ApiClient/V1/Client/CallbacksState.h"
#include "ApiClient/V1/Client/ClientInterfaces.h"
#include "ApiClient/V1/Client/IllegalStateException.h"
#include "Engine/Core/WaitCondition.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The result handle of an asynchronous service operation, shared (std::shared_ptr) by the request
// routine, which completes it through ICallbacks<T>, and the consumer, which registers callbacks
// with On, waits on it in a routine (`co_await handle`), awaits it as a task (TaskExtension) or
// reads its state. `Callbacks<>` carries no result value.
//
// Pending -> Completed by Succeeded, Pending -> Failed by Failed; each end state ignores the other
// kind of outcome. A repeated Succeeded stores and notifies again; a repeated Failed replaces the
// error and notifies again; Progress is stored and notified in every state.
template <class T = void>
class Callbacks final : public Engine::IWaitCondition, public ICallbacks<T>, public Detail::CallbacksState {
public:
    using SuccessHandler = std::function<void(const T&)>;

    Callbacks() = default;

    // Registers the callbacks, replacing an earlier registration (an omitted one clears the earlier
    // one), or reports the outcome at once when there already is one; then nothing is stored.
    void On(SuccessHandler onSuccess, FailureHandler onFailure = nullptr, ProgressHandler onProgress = nullptr) {
        if (!onSuccess) throw std::invalid_argument("Callbacks::On needs a success callback");
        std::lock_guard lock(gate);
        if (_isCompleted) {
            onSuccess(_result);
            return;
        }
        if (ReportFailureIfFailed(onFailure)) return;
        _onSuccess = std::move(onSuccess);
        _onFailure = std::move(onFailure);
        _onProgress = std::move(onProgress);
    }

    // The success value; IllegalStateException unless the handle completed.
    const T& Result() const {
        std::lock_guard lock(gate);
        if (!IsCompleted()) throw IllegalStateException();
        return _result;
    }

    // True while the handle has neither completed nor failed.
    bool KeepWaiting() const override { return KeepWaitingLocked(); }

private:
    void Succeeded(T data) override {
        std::lock_guard lock(gate);
        if (_exception) return;
        _result = std::move(data);
        if (SuccessHandler handler = _onSuccess) handler(_result);
        // Only after the callback returned: a throwing callback leaves the handle incomplete.
        _isCompleted = true;
    }
    void Failed(std::exception_ptr ex) override { FailLocked(std::move(ex)); }
    void Progress(float value) override { ProgressLocked(value); }

    SuccessHandler _onSuccess;
    T _result{};
};

template <>
class Callbacks<void> final : public Engine::IWaitCondition, public ICallbacks<void>, public Detail::CallbacksState {
public:
    using SuccessHandler = std::function<void()>;

    Callbacks() = default;

    void On(SuccessHandler onSuccess, FailureHandler onFailure = nullptr, ProgressHandler onProgress = nullptr) {
        if (!onSuccess) throw std::invalid_argument("Callbacks::On needs a success callback");
        std::lock_guard lock(gate);
        if (_isCompleted) {
            onSuccess();
            return;
        }
        if (ReportFailureIfFailed(onFailure)) return;
        _onSuccess = std::move(onSuccess);
        _onFailure = std::move(onFailure);
        _onProgress = std::move(onProgress);
    }

    bool KeepWaiting() const override { return KeepWaitingLocked(); }

private:
    void Succeeded() override {
        std::lock_guard lock(gate);
        if (_exception) return;
        if (SuccessHandler handler = _onSuccess) handler();
        _isCompleted = true;
    }
    void Failed(std::exception_ptr ex) override { FailLocked(std::move(ex)); }
    void Progress(float value) override { ProgressLocked(value); }

    SuccessHandler _onSuccess;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
