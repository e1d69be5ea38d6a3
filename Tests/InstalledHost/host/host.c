/* A minimal host of the stage, built against the installed package alone: its own EGL context
   and picture, a 1080x1920 display, the bridge callbacks, the sample avatar, and the handed
   texture composited over its camera picture every frame. The README's "Embedding" section
   quotes it. Usage: host ASSETS_DIR AVATAR.vrm */
#include <dorozarstage/StageApi.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

enum { Width = 1080, Height = 1920 };

struct host {
    GLuint texture; /* the latest handed frame; 0 until the first */
    int loaded, failed;
};

static void on_update_frame(void* user, int32_t width, int32_t height, uint32_t texture) {
    struct host* h = user;
    if (width == Width && height == Height) h->texture = texture;
}
static void on_loaded(void* user, const char* path) {
    (void)path;
    ((struct host*)user)->loaded = 1;
}
static void on_failed(void* user, const char* path) {
    fprintf(stderr, "host: the avatar %s failed to load\n", path);
    ((struct host*)user)->failed = 1;
}
static void on_log(void* user, int level, const char* text) {
    (void)user;
    if (level >= STAGE_LOG_WARNING) fprintf(stderr, "stage: %s\n", text);
}

/* A context without a window: Mesa's surfaceless platform where there is one, and a pbuffer. */
static int make_context(void) {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = client && strstr(client, "EGL_MESA_platform_surfaceless")
                             ? eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL)
                             : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) return 0;
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                        EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count != 1) return 0;
    const EGLint surface_attributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    if (surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_ES_API)) return 0;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context);
}

static GLuint shader(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, NULL);
    glCompileShader(s);
    return s;
}

/* Draws a texture over the whole framebuffer (rows bottom first, as GL's are). */
static GLuint compositor(void) {
    GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, "#version 300 es\n"
                                                     "out vec2 uv;\n"
                                                     "void main() {\n"
                                                     "  uv = vec2(gl_VertexID & 1, gl_VertexID >> 1);\n"
                                                     "  gl_Position = vec4(uv * 2.0 - 1.0, 0, 1);\n"
                                                     "}\n"));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, "#version 300 es\n"
                                                       "precision mediump float;\n"
                                                       "uniform sampler2D avatar;\n"
                                                       "in vec2 uv;\n"
                                                       "out vec4 colour;\n"
                                                       "void main() { colour = texture(avatar, uv); }\n"));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

static double seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec / 1e9;
}

static int fail(stage_t* stage, const char* what) {
    fprintf(stderr, "host: %s\n", what);
    if (stage) stage_destroy(stage);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) return fail(NULL, "usage: host ASSETS_DIR AVATAR.vrm");
    if (!make_context()) return fail(NULL, "no EGL context");

    /* The host's own picture and the state it draws it with. */
    GLuint picture, framebuffer, vao;
    glGenRenderbuffers(1, &picture);
    glBindRenderbuffer(GL_RENDERBUFFER, picture);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Width, Height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, picture);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    GLuint program = compositor();
    if (!program) return fail(NULL, "the compositor does not link");
    glUseProgram(program);
    glViewport(0, 0, Width, Height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    /* The stage, on this thread and this context. */
    stage_set_log_handler(on_log, NULL);
    stage_config config;
    stage_config_init(&config);
    config.assets_dir = argv[1];
    config.headless_graphics = 0; /* the context current on this thread */
    config.display_width = Width;
    config.display_height = Height;
    stage_t* stage = stage_create(&config);
    if (!stage) return fail(NULL, "no stage");
    struct host host = {0};
    stage_bridge calls = {0};
    calls.onUpdateFrame = on_update_frame;
    calls.onVrmLoadedFromPath = on_loaded;
    calls.onFailedToLoadVrmFromPath = on_failed;
    stage_set_bridge(stage, &calls, &host);
    stage_send_message(stage, "MainCamera", "InitScreenResolution", "{\"width\":1080,\"height\":1920}");
    stage_send_message(stage, "Avatar", "LoadVRMFromPath", argv[2]);

    /* Each frame: the camera picture, the stage's frame, the avatar over the picture. Until the
       avatar has been in for ten frames (the import runs on a worker thread meanwhile). */
    const double give_up = seconds() + 120;
    for (int after = 0; after < 10 && !host.failed && seconds() < give_up;) {
        glClearColor(0.1f, 0.6f, 0.2f, 1); /* stands in for the camera picture */
        glClear(GL_COLOR_BUFFER_BIT);
        if (stage_run_frame(stage, 1.0f / 30) != 0) return fail(stage, "a frame failed");

        GLint bound = 0, viewport[4] = {0}, current = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if ((GLuint)bound != framebuffer || viewport[0] != 0 || viewport[1] != 0 || viewport[2] != Width ||
            viewport[3] != Height || (GLuint)current != program || !glIsEnabled(GL_BLEND))
            return fail(stage, "the stage changed the host's framebuffer, viewport, program or blending");
        if (glGetError() != GL_NO_ERROR) return fail(stage, "the stage left a GL error");

        if (host.texture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, host.texture);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        if (host.loaded) after++;
    }
    if (!host.loaded || !host.texture) return fail(stage, "no avatar, or no frame handed over");

    /* The avatar stands in the middle of the picture: there its column differs from the corner. */
    static unsigned char pixels[Width * Height * 4];
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) return fail(stage, "compositing failed");
    int avatar = 0;
    for (int y = 0; y < Height; ++y)
        if (memcmp(pixels + ((size_t)y * Width + Width / 2) * 4, pixels, 3) != 0) avatar++;
    printf("stage %s: the avatar covers %d of the middle column's %d pixels\n", stage_version(), avatar, Height);
    stage_destroy(stage);
    if (avatar < Height / 5) return fail(NULL, "the avatar is not in the picture");
    if (glGetError() != GL_NO_ERROR) return fail(NULL, "a GL error after the stage ended");
    return 0;
}
