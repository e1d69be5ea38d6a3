#pragma once

// Internal to Engine/Net: the main thread's side of one request. What the transfer found
// becomes visible here only when the pump collects it at a frame's start.

#include "Engine/Net/Detail/RequestSpec.h"
#include "Engine/Net/Detail/Transfer.h"
#include "Engine/Net/WebRequest.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class WebRequestSystem;

struct WebRequest::Impl {
    std::string url, method;
    Detail::RequestSpec spec; // handed to the transfer by Start
    std::vector<std::uint8_t> response;

    std::shared_ptr<Detail::Transfer> transfer; // while in flight
    WebRequestSystem* system = nullptr;         // while in flight

    bool sent = false;
    bool done = false;
    WebRequestResult result = WebRequestResult::InProgress;
    long status = 0;
    std::string error;
    Detail::Transfer::Progress progress;

    ~Impl() { Cancel(); }

    void Start(WebRequestSystem& pump);
    // From the pump: the latest progress, and the verdict once the transfer finished.
    void Collect();
    // Ends the request as a connection error with `reason`, leaving the transfer behind.
    void Stop(std::string reason);
    void Cancel();

private:
    void Finish();
};

} // namespace Engine
