/*
 * Links the main thread's requests with their transfers on the network thread. Attach starts a
 * transfer and lists its request, Pump collects from the listed requests, and Detach, reached
 * through the request's Cancel, takes one off again. The list holds bare pointers, so a request
 * must detach before it goes away, which Impl's destructor sees to.
 */
#include "Engine/Net/WebRequestSystem.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Net/Detail/Network.h"
#include "Engine/Net/Detail/WebRequestImpl.h"

#include <algorithm>

namespace Engine {

WebRequestSystem::WebRequestSystem(Runtime&) : network_(std::make_unique<Detail::Network>()) {}

WebRequestSystem::~WebRequestSystem() {
    // Cancel erases from active_, so the loop walks a copy.
    for (WebRequest::Impl* request : std::vector(active_)) {
        request->Stop("the runtime ended before the answer was complete");
        request->Cancel();
    }
}

WebRequestSystem& WebRequestSystem::Install(Runtime& runtime) {
    auto& system = runtime.Service<WebRequestSystem>();
    if (!system.installed_) {
        system.installed_ = true;
        runtime.AddSystem(FramePhase::BeforeRoutines, [&system] { system.Pump(); });
    }
    return system;
}

void WebRequestSystem::Attach(WebRequest::Impl& request, const std::shared_ptr<Detail::Transfer>& transfer) {
    network_->Start(transfer);
    active_.push_back(&request);
}

void WebRequestSystem::Detach(WebRequest::Impl& request, const std::shared_ptr<Detail::Transfer>& transfer) {
    // A finished transfer already belongs to the request again.
    if (transfer && !transfer->Finished()) network_->Cancel(transfer);
    std::erase(active_, &request);
}

void WebRequestSystem::Pump() {
    if (active_.empty()) return;
    // Read before collecting, so that an event arriving during the loop still counts as unseen for
    // WaitForActivity.
    seenEvents_ = network_->Events();
    // A finishing request leaves the list.
    for (WebRequest::Impl* request : std::vector(active_)) request->Collect();
}

std::size_t WebRequestSystem::EndedCount() const {
    return static_cast<std::size_t>(std::count_if(active_.begin(), active_.end(), [](const WebRequest::Impl* request) {
        return request->transfer && request->transfer->Finished();
    }));
}

void WebRequestSystem::WaitForActivity(std::chrono::milliseconds timeout) {
    if (!active_.empty()) network_->WaitForEvent(seenEvents_, timeout);
}

} // namespace Engine
