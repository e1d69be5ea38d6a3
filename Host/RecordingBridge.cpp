/*
 * Turns host calls into entries in calls_, checking missing_ before the entry is made and failing_
 * after it, so that order decides whether a throwing call leaves a trace.
 */
#include "Host/RecordingBridge.h"

namespace Host {

void RecordingBridge::Invoke(std::string_view className, std::string_view method,
                             std::span<const Engine::HostValue> args) {
    if (missing_.contains(className)) throw Engine::HostInteropError("no host class " + std::string(className));
    calls_.push_back({std::string(className), std::string(method), {args.begin(), args.end()}});
    if (failing_.contains(method)) throw Engine::HostInteropError("host method " + std::string(method) + " threw");
}

bool RecordingBridge::HasClass(std::string_view className) { return !missing_.contains(className); }

// Returns copies, so the result stays valid after Clear() or further calls.
std::vector<RecordingBridge::Call> RecordingBridge::CallsOf(std::string_view method) const {
    std::vector<Call> result;
    for (const auto& call : calls_)
        if (call.method == method) result.push_back(call);
    return result;
}

} // namespace Host
