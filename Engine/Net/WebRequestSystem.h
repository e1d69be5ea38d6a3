#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

namespace Engine {

class Runtime;

namespace Detail {
class CurlMulti;
}

// The runtime's one transfer pump: a libcurl multi handle driven once per frame in
// FramePhase::BeforeRoutines (transfer, then collect finished requests). Never blocks the frame.
class WebRequestSystem {
public:
    explicit WebRequestSystem(Runtime& runtime);
    ~WebRequestSystem();

    // The runtime's pump; the first call hooks it into the frame.
    static WebRequestSystem& Install(Runtime& runtime);

    void Pump();
    std::size_t ActiveCount() const;
    // For frame loops of tools: sleeps until a transfer has data or `timeout` passed; returns at
    // once without transfers. The engine's own frame never calls it.
    void WaitForActivity(std::chrono::milliseconds timeout);

    const std::shared_ptr<Detail::CurlMulti>& Multi() const { return multi_; }

private:
    std::shared_ptr<Detail::CurlMulti> multi_;
    bool installed_ = false;
};

} // namespace Engine
