#pragma once

#include "ApiClient/V1/Client/Callbacks.h"
#include "Engine/Core/IProgress.h"
#include "Engine/Core/Task.h"
#include "Engine/Core/TaskCompletionSource.h"

#include <memory>
#include <type_traits>

namespace Tessaly::Varnelo::ApiClient::V1::TaskExtension {

using ProgressSink = std::shared_ptr<Engine::IProgress<float>>;

// A task of the handle's outcome: true on success, faulted with the handle's error on failure;
// progress goes to the optional sink. Replaces callbacks registered earlier on the handle (a
// handle keeps one registration); on a finished handle the task is already finished.
inline Engine::Task<bool> ToTask(const std::shared_ptr<Callbacks<>>& callback, ProgressSink progress = nullptr) {
    Engine::TaskCompletionSource<bool> source;
    callback->On([source]() mutable { source.TrySetResult(true); },
                 [source](std::exception_ptr ex) mutable { source.TrySetException(ex); },
                 [progress](float value) {
                     if (progress) progress->Report(value);
                 });
    return source.GetTask();
}

template <class T>
requires(!std::is_void_v<T>) Engine::Task<T> ToTask(const std::shared_ptr<Callbacks<T>>& callback,
                                                    ProgressSink progress = nullptr) {
    Engine::TaskCompletionSource<T> source;
    callback->On([source](const T& result) mutable { source.TrySetResult(result); },
                 [source](std::exception_ptr ex) mutable { source.TrySetException(ex); },
                 [progress](float value) {
                     if (progress) progress->Report(value);
                 });
    return source.GetTask();
}

// Awaiting a handle inside an Engine::Task coroutine: `co_await GetAwaiter(handle)`.
inline Engine::Task<bool> GetAwaiter(const std::shared_ptr<Callbacks<>>& callback) { return ToTask(callback); }

template <class T>
requires(!std::is_void_v<T>) Engine::Task<T> GetAwaiter(const std::shared_ptr<Callbacks<T>>& callback) {
    return ToTask(callback);
}

} // namespace Tessaly::Varnelo::ApiClient::V1::TaskExtension

namespace Tessaly::Varnelo::ApiClient::V1 {

// `co_await handle` in an Engine::Task coroutine (found by argument-dependent lookup). Routines
// wait on a handle through its keep-waiting test instead.
template <class T> auto operator co_await(const std::shared_ptr<Callbacks<T>>& callback) {
    return TaskExtension::GetAwaiter(callback);
}

} // namespace Tessaly::Varnelo::ApiClient::V1
