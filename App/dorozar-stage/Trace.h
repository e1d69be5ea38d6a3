#pragma once

#include <cstdint>
#include <string>

namespace Host {
class Stage;
}

// One kind of per-frame trace line on the runner's standard output.
class Trace {
public:
    virtual ~Trace() = default;
    // Once, after the scene has loaded and before the first frame.
    virtual void Attach(Host::Stage& stage) = 0;
    // Once per frame, after LateUpdate: the whole JSON line, without the newline.
    virtual std::string FrameLine(std::int64_t frame) = 0;
};
