#pragma once

#include "Engine/Net/WebRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class Runtime;

namespace Detail {
class Network;
class Transfer;
} // namespace Detail

// The runtime's web requests: their transfers move on a network thread of their own, between
// frames as well as during them. Once per frame, in FramePhase::BeforeRoutines, the pump hands
// each request its latest progress and, once its transfer ended, its verdict, so that requests
// change only at that point of a frame. Never blocks the frame.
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
    // Requests whose transfer has ended on the network thread: the next Pump hands them their verdict.
    std::size_t EndedCount() const;
    // For frame loops of tools: sleeps until a transfer moved since the last Pump or `timeout`
    // passed; returns at once without requests. The engine's own frame never calls it.
    void WaitForActivity(std::chrono::milliseconds timeout);

    // Library-internal (WebRequest): a request's transfer goes on and comes off the network.
    void Attach(WebRequest::Impl& request, const std::shared_ptr<Detail::Transfer>& transfer);
    void Detach(WebRequest::Impl& request, const std::shared_ptr<Detail::Transfer>& transfer);

private:
    std::unique_ptr<Detail::Network> network_;
    std::vector<WebRequest::Impl*> active_; // in the order sent
    std::uint64_t seenEvents_ = 0;
    bool installed_ = false;
};

} // namespace Engine
