#pragma once

#include "Engine/Net/WebRequest.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace Engine {

class Runtime;

namespace Detail {
class Network;
class Transfer;
} // namespace Detail

// The runtime's one transfer pump, driven once per frame in FramePhase::BeforeRoutines: it moves
// the transfers, then hands each request its progress and, once its transfer ended, its
// verdict. Never blocks the frame.
class WebRequestSystem {
public:
    explicit WebRequestSystem(Runtime& runtime);
    // Requests still in flight end as connection errors.
    ~WebRequestSystem();
    WebRequestSystem(const WebRequestSystem&) = delete;
    WebRequestSystem& operator=(const WebRequestSystem&) = delete;

    // The runtime's pump; the first call hooks it into the frame.
    static WebRequestSystem& Install(Runtime& runtime);

    void Pump();
    std::size_t ActiveCount() const { return active_.size(); }
    // For frame loops of tools: sleeps until a transfer has data or `timeout` passed; returns at
    // once without transfers. The engine's own frame never calls it.
    void WaitForActivity(std::chrono::milliseconds timeout);

    // Library-internal (WebRequest): a request's transfer goes on and comes off the network.
    void Attach(WebRequest::Impl& request, const std::shared_ptr<Detail::Transfer>& transfer);
    void Detach(WebRequest::Impl& request, const std::shared_ptr<Detail::Transfer>& transfer);

private:
    std::unique_ptr<Detail::Network> network_;
    std::vector<WebRequest::Impl*> active_; // in the order sent
    bool installed_ = false;
};

} // namespace Engine
