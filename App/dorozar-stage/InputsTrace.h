#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Math/Types.h"
#include "Trace.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Inputs {
class AvatarNativeMessageEventProvider;
}

// The "inputs" trace: the values the input streams hold at the end of the frame, the head
// rotation pushed in the frame, and every notification the streams delivered in the frame
// (property name and value), in delivery order. It listens as one more subscriber, so the
// provider knows nothing of it; the call a subscriber gets on subscribing is not an event, and
// the per-frame head push shows as "head" only.
class InputsTrace : public Trace {
public:
    InputsTrace();
    ~InputsTrace() override;

    void Attach(Host::Stage& stage) override;
    std::string FrameLine(std::int64_t frame) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};
