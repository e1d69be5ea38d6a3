#pragma once

#include "Script.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Hands the script's messages out frame by frame. A line waiting for a bridge call holds itself
// and every later line back one frame at a time, so the lines after it keep their spacing.
class ScriptPlayer {
public:
    using Send = std::function<void(const ScriptMessage&)>;
    using WasCalled = std::function<bool(std::string_view method)>;

    explicit ScriptPlayer(std::vector<ScriptMessage> script) : script_(std::move(script)) {}

    // Sends the lines due at the start of `frame` (in order, up to a waiting line). `wasCalled`
    // tells whether a bridge method was called since the last line was sent.
    void SendDue(std::int64_t frame, const WasCalled& wasCalled, const Send& send);

    // The first line not sent yet, or nullptr.
    const ScriptMessage* Next() const { return next_ < script_.size() ? &script_[next_] : nullptr; }
    // Whether the last SendDue held Next() back for its bridge call.
    bool Waiting() const { return waiting_; }
    // The frame the last line is due in, counting the frames lines have waited so far.
    std::int64_t LastFrame() const { return script_.empty() ? 0 : script_.back().frame + delay_; }

private:
    std::vector<ScriptMessage> script_;
    std::size_t next_ = 0;
    std::int64_t delay_ = 0;
    bool waiting_ = false;
};
