/*
 * Builds an off-screen GL ES 3 context for tests and makes it current on the constructing thread.
 * The constructor goes from display to config, surface and context, and throws at the first step
 * that fails; the destructor undoes the current binding and then destroys the context and surface.
 */
#include "HostGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>
#include <string>

struct HostGlContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {
// eglGetError reports the thread's latest EGL call, so check a result before making another EGL
// call. The code is printed in decimal: EGL_BAD_ALLOC, 0x3003, shows as 12291.
void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test GL context: ") + what + " failed, EGL error " +
                                 std::to_string(eglGetError()));
}
// Mesa's surfaceless platform needs no window system; it still offers pbuffers.
EGLDisplay HeadlessDisplay() {
    // Asked without a display, this lists the client extensions, or gives null where such a query
    // is unsupported. The extension string decides, because eglGetProcAddress may return a
    // non-null pointer for a function that is not supported.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (client && std::string(client).find("EGL_MESA_platform_surfaceless") != std::string::npos && getPlatformDisplay)
        return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}
} // namespace

HostGlContext::HostGlContext() : egl_(std::make_unique<Egl>()) {
    egl_->display = HeadlessDisplay();
    Check(egl_->display != EGL_NO_DISPLAY && eglInitialize(egl_->display, nullptr, nullptr), "eglInitialize");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested too.
    Check(eglChooseConfig(egl_->display, configAttributes, &config, 1, &count) && count == 1, "eglChooseConfig");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
    egl_->surface = eglCreatePbufferSurface(egl_->display, config, surfaceAttributes);
    Check(egl_->surface != EGL_NO_SURFACE, "eglCreatePbufferSurface");
    // eglCreateContext makes a context for the API bound at that moment, so this has to come
    // first.
    Check(eglBindAPI(EGL_OPENGL_ES_API), "eglBindAPI");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    egl_->context = eglCreateContext(egl_->display, config, EGL_NO_CONTEXT, contextAttributes);
    Check(egl_->context != EGL_NO_CONTEXT, "eglCreateContext");
    Check(eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context), "eglMakeCurrent");
}

HostGlContext::~HostGlContext() {
    // Acts on the calling thread, so destroy the object on the thread that made it. A context that
    // is still current would only be marked for deletion.
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
    if (egl_->surface != EGL_NO_SURFACE) eglDestroySurface(egl_->display, egl_->surface);
}
