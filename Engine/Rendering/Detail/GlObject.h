#pragma once

#include "Engine/Rendering/Detail/Gl.h"
#include "Engine/Rendering/GraphicsDevice.h"

#include <memory>

namespace Engine::Detail {

struct DeviceCore;

// One GL object, counted by its device and deleted with the device's context current. An
// object whose device is gone is dropped without a GL call (the context took it along).
class GlObject {
public:
    GlObject() = default;
    // glGen* / glCreateProgram for the kind; not shaders, which live only while a program links.
    // Device-owned objects are caches of the device and are not reported as live resources.
    static GlObject Make(DeviceCore& core, GlObjectKind kind, bool deviceOwned = false);
    ~GlObject() { Reset(); }
    GlObject(GlObject&& other) noexcept { *this = std::move(other); }
    GlObject& operator=(GlObject&& other) noexcept;
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    GLuint Name() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    void Reset();

private:
    std::weak_ptr<DeviceCore> core_;
    GlObjectKind kind_ = GlObjectKind::Texture;
    GLuint name_ = 0;
    bool deviceOwned_ = false;
};

} // namespace Engine::Detail
