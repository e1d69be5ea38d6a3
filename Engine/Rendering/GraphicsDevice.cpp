/*
 * Creates or adopts an OpenGL ES context through EGL and keeps a DeviceCore of per-context state
 * beside it. CreateHeadless fills an EglState step by step and destroys it again if a step throws;
 * AdoptCurrentContext records the calling thread's context without owning it. Both end in the
 * constructor, which makes the core current, checks the version, reads limits and then builds the
 * shader and sampler caches. The owned flag decides whether MakeCurrent switches contexts and
 * whether DestroyContext frees them. The destructor releases GL objects first, then its hold on
 * the core, then the context.
 */
#include "Engine/Rendering/GraphicsDevice.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/DeviceCore.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace Engine {

std::string_view ToString(GlObjectKind kind) {
    switch (kind) {
    case GlObjectKind::Texture: return "texture";
    case GlObjectKind::Buffer: return "buffer";
    case GlObjectKind::VertexArray: return "vertex array";
    case GlObjectKind::Framebuffer: return "framebuffer";
    case GlObjectKind::Renderbuffer: return "renderbuffer";
    case GlObjectKind::Sampler: return "sampler";
    case GlObjectKind::Program: return "program";
    case GlObjectKind::Shader: return "shader";
    }
    // Reached only by a value outside the enumerators, since the switch names them all.
    return "object";
}

namespace {

struct EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE; // the 1x1 pbuffer of the fallback path
    EGLConfig config = nullptr;          // of a context of our own
    bool owned = false;
    std::string renderer;

    void MakeCurrent() const {
        // Comparing first skips a needless eglMakeCurrent, which would flush the outgoing context.
        // Without a pbuffer, surface is still EGL_NO_SURFACE, which a surfaceless context accepts.
        if (owned && eglGetCurrentContext() != context) eglMakeCurrent(display, surface, surface, context);
    }
};

} // namespace

// Derives from EglState so that the free functions here can work on the private nested type
// through its base.
struct GraphicsDevice::Egl : EglState {};

namespace {

// eglGetError returns and clears the calling thread's last error, so this has to run right after
// the failing call. EGL_BAD_ALLOC prints as 0x3003.
std::string EglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Matches whole space-separated names: looking for EGL_EXT_foo, the hit inside EGL_EXT_foo_bar is
// refused because an underscore follows it, and the search goes on behind it. A null list, which a
// failed eglQueryString returns, holds nothing.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// Gives an initialised display only if both the platform and contexts without a surface are
// offered. Otherwise it gives EGL_NO_DISPLAY, on which CreateHeadless turns to the default display
// and a pbuffer.
EGLDisplay SurfacelessDisplay() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(client, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    if (!eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
    const char* ext = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) return EGL_NO_DISPLAY;
    return display;
}

// Needs an initialised display. Each handle is stored in egl as soon as it is made, so that when a
// later step throws, the caller's DestroyContext finds what to free.
void MakeContext(EglState& egl, bool surfaceless) {
    if (!eglBindAPI(EGL_OPENGL_ES_API)) throw GraphicsDeviceError(EglErrorText("eglBindAPI"));
    // EGL_SURFACE_TYPE is a mask of required bits: 0 asks for no kind of surface, while leaving it
    // out would ask for window support.
    const EGLint surfaceType = surfaceless ? 0 : EGL_PBUFFER_BIT;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, surfaceType, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // count stays 0 if the call fails, so a failure and an empty match take the same path.
    eglChooseConfig(egl.display, configAttribs, &config, 1, &count);
    if (count == 0) {
        // Surfaceless displays may offer no configs at all; a config-less context serves.
        if (!surfaceless || !HasExtension(eglQueryString(egl.display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
            throw GraphicsDeviceError("no EGL config for OpenGL ES 3");
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    egl.config = config;
    egl.context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (egl.context == EGL_NO_CONTEXT) throw GraphicsDeviceError(EglErrorText("eglCreateContext (OpenGL ES 3.0)"));
    if (!surfaceless) {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        egl.surface = eglCreatePbufferSurface(egl.display, config, pbufferAttribs);
        if (egl.surface == EGL_NO_SURFACE) throw GraphicsDeviceError(EglErrorText("eglCreatePbufferSurface"));
    }
    if (!eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        throw GraphicsDeviceError(EglErrorText("eglMakeCurrent"));
}

// How an upload thread's context shares this one: the same display and config (asked of EGL
// for an adopted context), surfaceless where the display allows.
Detail::UploadQueue::Share UploadShare(const EglState& egl) {
    Detail::UploadQueue::Share share;
    share.display = egl.display;
    share.context = egl.context;
    share.surfaceless = HasExtension(eglQueryString(egl.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    if (egl.owned) {
        share.config = egl.config;
        // A context made with a pbuffer gets upload contexts with pbuffers too, even where the
        // display offers surfaceless ones.
        share.surfaceless = share.surfaceless && egl.surface == EGL_NO_SURFACE;
        return share;
    }
    EGLint id = 0, count = 0;
    eglQueryContext(egl.display, egl.context, EGL_CONFIG_ID, &id);
    // A search by EGL_CONFIG_ID ignores the other attributes and matches at most one config. An id
    // of 0 stands for a context made without a config.
    const EGLint attribs[] = {EGL_CONFIG_ID, id, EGL_NONE};
    if (id == 0 || !eglChooseConfig(egl.display, attribs, &share.config, 1, &count) || count == 0)
        share.config = EGL_NO_CONFIG_KHR;
    return share;
}

void DestroyContext(EglState& egl) {
    if (!egl.owned || egl.display == EGL_NO_DISPLAY) return;
    // Unbinding first lets the context go at once; destroying a current one is put off until it is
    // no longer current.
    if (eglGetCurrentContext() == egl.context)
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl.context != EGL_NO_CONTEXT) eglDestroyContext(egl.display, egl.context);
    if (egl.surface != EGL_NO_SURFACE) eglDestroySurface(egl.display, egl.surface);
    egl.context = EGL_NO_CONTEXT;
    egl.surface = EGL_NO_SURFACE;
    // The display is shared by every device of the process and stays initialised.
}

} // namespace

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateHeadless() {
    auto egl = std::make_unique<Egl>();
    egl->owned = true;
    try {
        egl->display = SurfacelessDisplay();
        bool surfaceless = egl->display != EGL_NO_DISPLAY;
        if (!surfaceless) {
            egl->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (egl->display == EGL_NO_DISPLAY || !eglInitialize(egl->display, nullptr, nullptr))
                throw GraphicsDeviceError(EglErrorText("eglInitialize"));
        }
        MakeContext(*egl, surfaceless);
    } catch (...) {
        // Frees whatever MakeContext got done; if no display was obtained, it returns at once.
        DestroyContext(*egl);
        throw;
    }
    return std::unique_ptr<GraphicsDevice>(new GraphicsDevice(std::move(egl)));
}

// owned stays false, so the device never switches to, unbinds or destroys the host's context
// itself.
std::unique_ptr<GraphicsDevice> GraphicsDevice::AdoptCurrentContext() {
    auto egl = std::make_unique<Egl>();
    egl->context = eglGetCurrentContext();
    if (egl->context == EGL_NO_CONTEXT) throw GraphicsDeviceError("no GL context is current on this thread");
    egl->display = eglGetCurrentDisplay();
    return std::unique_ptr<GraphicsDevice>(new GraphicsDevice(std::move(egl)));
}

// Expects the context in egl to be current already, as both factories ensure.
GraphicsDevice::GraphicsDevice(std::unique_ptr<Egl> egl) : egl_(std::move(egl)) {
    // Held weakly, so this device does not keep the previous one's core alive; the destructor goes
    // back to it if it still exists.
    if (Detail::DeviceCore* previous = Detail::DeviceCore::Current()) previous_ = previous->weak_from_this();
    core_ = std::make_shared<Detail::DeviceCore>();
    core_->device = this;
    // The callback captures the raw pointer, which stays valid while egl_ owns the object; the
    // destructor clears the callback before that ends.
    Egl* e = egl_.get();
    core_->makeCurrent = [e] { e->MakeCurrent(); };
    Detail::DeviceCore::SetCurrent(core_.get());

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // "OpenGL ES 3.2" reads as 3 and passes; a desktop string that begins with "4.5" matches
    // nothing and is refused.
    if (!version || std::sscanf(version, "OpenGL ES %d", &major) != 1 || major < 3) {
        std::string v = version ? version : "none";
        // The destructor does not run after a throw from here, so the current core and an owned
        // context are undone by hand.
        Detail::DeviceCore::SetCurrent(nullptr);
        DestroyContext(*egl_);
        throw GraphicsDeviceError("OpenGL ES 3.0 is required; the context is " + v);
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    egl_->renderer = renderer ? renderer : "";

    GLint samples = 1;
    GL_CALL(glGetIntegerv(GL_MAX_SAMPLES, &samples));
    core_->maxSamples = samples > 0 ? samples : 1;
#if defined(__aarch64__)
    // Mesa 22.3's arm64 software rasteriser (llvmpipe, LLVM 15) crashes in its multisampled depth test, whatever the
    // depth format; there the stage draws as on a device without multisampling.
    if (egl_->renderer.starts_with("llvmpipe")) core_->maxSamples = 1;
#endif
    GLint extensions = 0;
    GL_CALL(glGetIntegerv(GL_NUM_EXTENSIONS, &extensions));
    for (GLint i = 0; i < extensions; ++i) {
        const char* name =
            reinterpret_cast<const char*>(GL_RESULT(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        if (name && std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0) {
            GLfloat maxAniso = 0;
            GL_CALL(glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso));
            core_->maxAnisotropy = maxAniso;
        }
    }
    core_->shaders = std::make_unique<Detail::ShaderLibrary>(*core_);
    core_->samplers = std::make_unique<Detail::SamplerCache>(*core_);
    core_->uploadShare = UploadShare(*egl_);
}

GraphicsDevice::~GraphicsDevice() {
    // GL deletions act on the current context, so this device's must be current before anything is
    // released.
    core_->EnsureCurrent();
    core_->ReleaseOwned();
    if (std::string report = LiveObjectsReport(); !report.empty())
        Log::Warning("graphics device shut down with live GL objects: " + report);
    // The core may be kept alive by others; a null device tells them that the device is gone, as
    // the check on previous below does.
    core_->device = nullptr;
    core_->makeCurrent = nullptr;
    if (Detail::DeviceCore::Current() == core_.get()) Detail::DeviceCore::SetCurrent(nullptr);
    core_.reset();
    DestroyContext(*egl_);
    if (auto previous = previous_.lock(); previous && previous->device) previous->EnsureCurrent();
}

GraphicsDevice* GraphicsDevice::Current() {
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    return core ? core->device : nullptr;
}

// Sets both halves: EGL's current context and the core that Current() reads. For an adopted
// context only the second changes.
void GraphicsDevice::MakeCurrent() {
    egl_->MakeCurrent();
    Detail::DeviceCore::SetCurrent(core_.get());
}

bool GraphicsDevice::IsHeadless() const { return egl_->owned; }
const std::string& GraphicsDevice::RendererName() const { return egl_->renderer; }

void GraphicsDevice::DiscardCachedState() { core_->state.Invalidate(); }

void GraphicsDevice::StartUploadThreads() { core_->StartUploads(); }

// The enumerator's value is the index of its counter, so the enumerators have to run from 0
// without gaps.
std::size_t GraphicsDevice::LiveObjects(GlObjectKind kind) const { return core_->live[static_cast<std::size_t>(kind)]; }

std::size_t GraphicsDevice::LiveObjects() const {
    std::size_t n = 0;
    for (std::size_t c : core_->live) n += c;
    return n;
}

std::string GraphicsDevice::LiveObjectsReport() const {
    std::string report;
    for (std::size_t i = 0; i < GlObjectKindCount; ++i) {
        std::size_t n = core_->live[i];
        if (n == 0) continue;
        if (!report.empty()) report += ' ';
        report += std::string(ToString(static_cast<GlObjectKind>(i))) + "=" + std::to_string(n);
    }
    return report;
}

int GraphicsDevice::MaxSamples() const { return core_->maxSamples; }
float GraphicsDevice::MaxAnisotropy() const { return core_->maxAnisotropy; }

} // namespace Engine
