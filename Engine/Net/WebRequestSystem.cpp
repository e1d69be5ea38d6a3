#include "Engine/Net/WebRequestSystem.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Net/Detail/WebRequestImpl.h"

#include <vector>

namespace Engine {

WebRequestSystem::WebRequestSystem(Runtime&) : multi_(std::make_shared<Detail::CurlMulti>()) {}

WebRequestSystem::~WebRequestSystem() = default;

WebRequestSystem& WebRequestSystem::Install(Runtime& runtime) {
    auto& system = runtime.Service<WebRequestSystem>();
    if (!system.installed_) {
        system.installed_ = true;
        runtime.AddSystem(FramePhase::BeforeRoutines, [&system] { system.Pump(); });
    }
    return system;
}

void WebRequestSystem::Pump() {
    if (multi_->Count() == 0) return;
    int running = 0;
    curl_multi_perform(multi_->Handle(), &running);
    // Collected first: finishing a request removes its handle, which ends the message's life.
    std::vector<std::pair<CURL*, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_->Handle(), &left))
        if (message->msg == CURLMSG_DONE) finished.emplace_back(message->easy_handle, message->data.result);
    for (auto [easy, code] : finished) {
        char* user = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
        if (user) reinterpret_cast<WebRequest::Impl*>(user)->Finish(code);
    }
}

std::size_t WebRequestSystem::ActiveCount() const { return multi_->Count(); }

void WebRequestSystem::WaitForActivity(std::chrono::milliseconds timeout) {
    if (multi_->Count() == 0) return;
    int ready = 0;
    curl_multi_poll(multi_->Handle(), nullptr, 0, static_cast<int>(timeout.count()), &ready);
}

} // namespace Engine
