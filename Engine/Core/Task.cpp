/*
 * Supplies the non-template helpers through which Task reaches the runtime and the log.
 */
#include "Engine/Core/Task.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

namespace Engine::detail {

Runtime* CurrentRuntime() { return Runtime::Current(); }

void PostToMainThread(Runtime* runtime, std::function<void()> action) {
    // Without a runtime there is no queue, so the action runs at once, before this call returns.
    if (runtime) runtime->Post(std::move(action));
    else action();
}

void LogUnobservedTaskFailure(std::string_view what, std::exception_ptr error) {
    try {
        // Rethrowing gives access to the message; error must not be null, which Forget checks
        // first.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + ": " + e.what());
    } catch (...) {
        Log::Exception(std::string(what) + ": unknown error");
    }
}

} // namespace Engine::detail
