#pragma once

#include <memory>

namespace Engine {

class GraphicsDevice;
namespace Detail {
struct SavedGlState;
}

// The GL contract with a host that shares its context with the stage: the state the host had
// when the scope began (framebuffer bindings, viewport, program, vertex array, texture units,
// switches, blend and depth state, pixel store) is back when it ends, and no GL error is left
// pending. A device with a context of its own needs no scope; nullptr is allowed.
class HostGlStateScope {
public:
    explicit HostGlStateScope(GraphicsDevice* device);
    // Before the stage has a device: saves the state of the context current on this thread
    // when `shared` (the host's), else nothing. SetDevice names the device made meanwhile.
    explicit HostGlStateScope(bool shared);
    void SetDevice(GraphicsDevice* device) { device_ = device; }
    ~HostGlStateScope();
    HostGlStateScope(const HostGlStateScope&) = delete;
    HostGlStateScope& operator=(const HostGlStateScope&) = delete;

private:
    GraphicsDevice* device_ = nullptr;
    std::unique_ptr<Detail::SavedGlState> saved_;
};

} // namespace Engine
