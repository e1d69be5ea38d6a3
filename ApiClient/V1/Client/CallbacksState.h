#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

namespace Tessaly::Varnelo::ApiClient::V1::Detail {

// The part of a result handle that does not depend on the result type: the re-entrant gate, the
// failure and progress paths and the state flags. Every member runs under the gate, callbacks
// included, except CurrentProgress.
class CallbacksState {
public:
    using FailureHandler = std::function<void(std::exception_ptr)>;
    using ProgressHandler = std::function<void(float)>;

    std::exception_ptr Error() const {
        std::lock_guard lock(gate);
        return _exception;
    }
    bool IsCompleted() const {
        std::lock_guard lock(gate);
        return _isCompleted;
    }
    bool HasError() const {
        std::lock_guard lock(gate);
        return _exception != nullptr;
    }
    float CurrentProgress() const { return _progress.load(std::memory_order_relaxed); }

protected:
    bool KeepWaitingLocked() const {
        std::lock_guard lock(gate);
        if (IsCompleted()) return false;
        return !HasError();
    }

    void FailLocked(std::exception_ptr ex) {
        std::lock_guard lock(gate);
        if (_isCompleted) return;
        _exception = ex;
        // A copy: the handler may register new callbacks on this handle while it runs.
        if (FailureHandler handler = _onFailure) handler(ex);
    }

    void ProgressLocked(float value) {
        std::lock_guard lock(gate);
        _progress.store(value, std::memory_order_relaxed);
        if (ProgressHandler handler = _onProgress) handler(value);
    }

    // Handles an On for a handle that already failed; false while the handle is pending.
    bool ReportFailureIfFailed(const FailureHandler& onFailure) {
        if (!_exception) return false;
        if (onFailure) onFailure(_exception);
        return true;
    }

    mutable std::recursive_mutex gate;
    FailureHandler _onFailure;
    ProgressHandler _onProgress;
    std::atomic<float> _progress{0};
    bool _isCompleted = false;
    std::exception_ptr _exception;
};

} // namespace Tessaly::Varnelo::ApiClient::V1::Detail
