/*
 * Makes, moves and deletes single GL names so that each has one owner and the device's counts
 * match what exists. A zero name means an empty object, and both deletion and moving rely on it.
 * The device is held weakly, so an object may outlive it.
 */
#include "Engine/Rendering/Detail/GlObject.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

#include <utility>

namespace Engine::Detail {

GlObject GlObject::Make(DeviceCore& core, GlObjectKind kind, bool deviceOwned) {
    core.EnsureCurrent();
    GlObject o;
    o.core_ = core.weak_from_this();
    o.kind_ = kind;
    o.deviceOwned_ = deviceOwned;
    switch (kind) {
    case GlObjectKind::Texture: GL_CALL(glGenTextures(1, &o.name_)); break;
    case GlObjectKind::Buffer: GL_CALL(glGenBuffers(1, &o.name_)); break;
    case GlObjectKind::VertexArray: GL_CALL(glGenVertexArrays(1, &o.name_)); break;
    case GlObjectKind::Framebuffer: GL_CALL(glGenFramebuffers(1, &o.name_)); break;
    case GlObjectKind::Renderbuffer: GL_CALL(glGenRenderbuffers(1, &o.name_)); break;
    case GlObjectKind::Sampler: GL_CALL(glGenSamplers(1, &o.name_)); break;
    case GlObjectKind::Program: o.name_ = GL_RESULT(glCreateProgram()); break;
    case GlObjectKind::Shader: throw GraphicsDeviceError("shaders are not kept as objects");
    }
    // Thrown before the count goes up. The half-made object has name 0, so its destructor deletes
    // and counts nothing.
    if (o.name_ == 0) throw GraphicsDeviceError("GL could not make a " + std::string(ToString(kind)));
    core.Count(kind, deviceOwned, +1);
    return o;
}

GlObject& GlObject::operator=(GlObject&& other) noexcept {
    if (this != &other) {
        // The name held until now is deleted first. Without the self check above, a move onto
        // itself would delete the object it should keep.
        Reset();
        core_ = std::move(other.core_);
        kind_ = other.kind_;
        // The source is left with 0, so its destructor does not delete the name that now belongs
        // here.
        name_ = std::exchange(other.name_, 0);
        deviceOwned_ = other.deviceOwned_;
    }
    return *this;
}

void GlObject::Reset() {
    if (name_ == 0) return;
    // Cleared before anything else, so a second Reset, or the destructor after one, returns at
    // once.
    GLuint name = std::exchange(name_, 0);
    auto core = core_.lock();
    core_.reset();
    if (!core) return;
    core->EnsureCurrent();
    switch (kind_) {
    case GlObjectKind::Texture: GL_CALL(glDeleteTextures(1, &name)); break;
    case GlObjectKind::Buffer: GL_CALL(glDeleteBuffers(1, &name)); break;
    case GlObjectKind::VertexArray: GL_CALL(glDeleteVertexArrays(1, &name)); break;
    case GlObjectKind::Framebuffer: GL_CALL(glDeleteFramebuffers(1, &name)); break;
    case GlObjectKind::Renderbuffer: GL_CALL(glDeleteRenderbuffers(1, &name)); break;
    case GlObjectKind::Sampler: GL_CALL(glDeleteSamplers(1, &name)); break;
    case GlObjectKind::Program: GL_CALL(glDeleteProgram(name)); break;
    case GlObjectKind::Shader: GL_CALL(glDeleteShader(name)); break;
    }
    // GL unbinds a deleted object; the cache must not think it is still bound, or a new
    // object given the same name would be taken as bound already.
    core->state.Forget(kind_, name);
    // Mirrors the count in Make, with the same kind and ownership.
    core->Count(kind_, deviceOwned_, -1);
}

} // namespace Engine::Detail
