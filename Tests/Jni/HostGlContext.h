#pragma once

#include <memory>

// A GL ES 3 context with a small pbuffer as its default framebuffer, current on the calling
// thread while it lives: what a host app's render thread has when it calls into the stage.
class HostGlContext {
public:
    HostGlContext();
    ~HostGlContext();
    HostGlContext(const HostGlContext&) = delete;
    HostGlContext& operator=(const HostGlContext&) = delete;

private:
    struct Egl;
    std::unique_ptr<Egl> egl_;
};
