/*
 * Records which device is current on each thread, counts GL objects, and creates a context's
 * shared helpers the first time they are asked for. The white texture and the quad are bound
 * through the state tracker rather than by direct GL binds, so its record includes them. The
 * upload queue starts once from the share settings, and its first job warms the shader compiler.
 * ReleaseOwned ends all of this in a fixed order.
 */
#include "Engine/Rendering/Detail/DeviceCore.h"

#include <utility>

namespace Engine::Detail {

namespace {
// GL contexts are current per thread, so each thread keeps its own record.
thread_local DeviceCore* currentCore = nullptr;

// The first compile of a process sets up the driver's compiler, for every context after it; a
// tiny program on an upload thread takes that off the main thread's first build.
void WarmShaderCompiler() {
    const char* vertex = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 300 es\nprecision mediump float;\nout vec4 color;\n"
                           "void main() { color = vec4(1.0); }\n";
    const GLuint program = glCreateProgram();
    auto attach = [program](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked here; GL frees it together with the program.
        glDeleteShader(shader);
    };
    attach(GL_VERTEX_SHADER, vertex);
    attach(GL_FRAGMENT_SHADER, fragment);
    glLinkProgram(program);
    glDeleteProgram(program);
}
} // namespace

DeviceCore* DeviceCore::Current() { return currentCore; }
void DeviceCore::SetCurrent(DeviceCore* core) { currentCore = core; }

void DeviceCore::EnsureCurrent() {
    if (currentCore == this) return;
    if (makeCurrent) makeCurrent();
    currentCore = this;
}

void DeviceCore::Count(GlObjectKind kind, bool deviceOwned, int delta) {
    auto& counts = deviceOwned ? owned : live;
    // A delta of -1 wraps to the largest unsigned value, and the addition wraps back: a count of 3
    // becomes 2.
    counts[static_cast<std::size_t>(kind)] += static_cast<std::size_t>(delta);
}

GLuint DeviceCore::WhiteTexture() {
    if (!white_) {
        white_ = GlObject::Make(*this, GlObjectKind::Texture, true);
        state.EnsureBaseline();
        state.BindTexture(UnitUpload, white_.Name());
        const unsigned char pixel[4] = {255, 255, 255, 255};
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel));
        // The default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and not sample as white.
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    }
    return white_.Name();
}

GLuint DeviceCore::UnitQuadVertexArray() {
    if (!quadVao_) {
        quadBuffer_ = GlObject::Make(*this, GlObjectKind::Buffer, true);
        quadVao_ = GlObject::Make(*this, GlObjectKind::VertexArray, true);
        const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1}; // a triangle strip
        state.BindVertexArray(quadVao_.Name());
        state.BindArrayBuffer(quadBuffer_.Name());
        GL_CALL(glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW));
        GL_CALL(glEnableVertexAttribArray(0));
        // The attribute captures the buffer bound at this moment, so the buffer must be bound
        // first.
        GL_CALL(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr));
        state.BindVertexArray(0);
    }
    return quadVao_.Name();
}

void DeviceCore::StartUploads() {
    if (!uploadShare) return;
    // Emptying the option makes every later call return above, unless a new share is set.
    const UploadQueue::Share share = *std::exchange(uploadShare, std::nullopt);
    uploads_ = std::make_unique<UploadQueue>(share);
    uploads_->Submit([](bool contextCurrent) {
        if (contextCurrent) WarmShaderCompiler();
    });
}

UploadQueue* DeviceCore::Uploads() {
    StartUploads();
    return uploads_ && !uploads_->Failed() ? uploads_.get() : nullptr;
}

void DeviceCore::ReleaseOwned() {
    // The upload thread's context goes before the device's.
    uploads_.reset();
    // With the share gone, a later Uploads() cannot start the queue again.
    uploadShare.reset();
    shaders.reset();
    samplers.reset();
    white_.Reset();
    quadVao_.Reset();
    quadBuffer_.Reset();
}

} // namespace Engine::Detail
