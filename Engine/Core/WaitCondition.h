#pragma once

namespace Engine {

// Anything a routine can wait on: re-read once per frame until it says stop.
class IWaitCondition {
public:
    virtual ~IWaitCondition() = default;
    virtual bool KeepWaiting() const = 0;
};

} // namespace Engine
