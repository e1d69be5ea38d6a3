/*
 * Gives a host's GL context distinctive bindings and settings, then checks that creating, running
 * and destroying a stage leaves them as they were. A snapshot struct reads part of the context's
 * state back from GL and compares by value; the one taken before the stage exists is the reference
 * for all later ones. The context must outlive the stage, which works in whatever context is
 * current on the thread.
 */
#include "HostGlContext.h"

#include "Host/StageApi.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

// The GL contract with a host whose context the stage shares: whatever the host had bound and
// set before a frame is as it was after it, and no GL error is left pending.
namespace {

// Guards only the state listed here: anything further needs a field and a query in Read before the
// comparison can notice a change to it.
struct HostState {
    GLint drawFramebuffer, readFramebuffer, program, vertexArray, arrayBuffer, activeTexture, texture0, texture3,
        texture12, blendSrc, depthFunc, unpackAlignment, cullFace;
    std::array<GLint, 4> viewport, scissor;
    std::array<GLfloat, 4> clearColor;
    GLboolean blend, depthTest, scissorTest, cull, depthMask;

    static HostState Read() {
        HostState s{};
        auto get = [](GLenum name) {
            GLint v = 0;
            glGetIntegerv(name, &v);
            return v;
        };
        s.drawFramebuffer = get(GL_DRAW_FRAMEBUFFER_BINDING);
        s.readFramebuffer = get(GL_READ_FRAMEBUFFER_BINDING);
        s.program = get(GL_CURRENT_PROGRAM);
        s.vertexArray = get(GL_VERTEX_ARRAY_BINDING);
        s.arrayBuffer = get(GL_ARRAY_BUFFER_BINDING);
        // A texture binding query answers for the active unit, so that unit is saved first and put
        // back after units 0, 3 and 12 have been visited. Without the restore, Read would alter
        // what it measures: the next snapshot would report unit 12 in place of the host's unit 2.
        s.activeTexture = get(GL_ACTIVE_TEXTURE);
        glActiveTexture(GL_TEXTURE0);
        s.texture0 = get(GL_TEXTURE_BINDING_2D);
        glActiveTexture(GL_TEXTURE3);
        s.texture3 = get(GL_TEXTURE_BINDING_2D);
        glActiveTexture(GL_TEXTURE12);
        s.texture12 = get(GL_TEXTURE_BINDING_2D);
        glActiveTexture(static_cast<GLenum>(s.activeTexture));
        s.blendSrc = get(GL_BLEND_SRC_RGB);
        s.depthFunc = get(GL_DEPTH_FUNC);
        s.unpackAlignment = get(GL_UNPACK_ALIGNMENT);
        s.cullFace = get(GL_CULL_FACE_MODE);
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        glGetIntegerv(GL_SCISSOR_BOX, s.scissor.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor.data());
        s.blend = glIsEnabled(GL_BLEND);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        s.cull = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        return s;
    }
    bool operator==(const HostState&) const = default;
};

// Link status is not read here: glUseProgram on an unlinked program raises a GL error, which the
// test asserts against before its first snapshot.
GLuint Program() {
    auto shader = [](GLenum type, const char* source) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, "#version 300 es\nvoid main() { gl_Position = vec4(0); }\n"));
    glAttachShader(program,
                   shader(GL_FRAGMENT_SHADER,
                          "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1); }\n"));
    glLinkProgram(program);
    return program;
}

TEST(GlContract, TheHostsStateSurvivesEveryFrameAndNoErrorIsLeft) {
    HostGlContext context;
    // The host's own objects and settings, each unlike what the stage uses.
    GLuint framebuffer = 0, colour = 0, textures[2] = {}, vao = 0, buffer = 0;
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 32, 32);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 32, 32);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLuint program = Program();
    glUseProgram(program);
    // Unit 0 still holds textures[0] from above, unit 3 gets textures[1], unit 12 gets
    // textures[0], and unit 2 ends up active. A stage that put back only the active unit's
    // binding, or returned to unit 0, would be caught.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glActiveTexture(GL_TEXTURE12); // among the units the toon materials sample
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glActiveTexture(GL_TEXTURE2);
    glViewport(3, 5, 17, 19);
    glScissor(1, 2, 3, 4);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // Clears the ground: an error found later cannot come from the setup above.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const HostState before = HostState::Read();

    stage_config config;
    stage_config_init(&config);
    config.assets_dir = STAGE_SOURCE_DIR "/Assets";
    config.headless_graphics = 0;
    config.display_width = 360;
    config.display_height = 640;
    // Declared after the context, so an early return from an ASSERT destroys the stage while the
    // context is still current.
    std::unique_ptr<stage_t, void (*)(stage_t*)> stage(stage_create(&config), &stage_destroy);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(HostState::Read(), before) << "making the stage";
    stage_send_message(stage.get(), "MainCamera", "InitScreenResolution", R"({"width":360,"height":640})");
    stage_send_message(stage.get(), "Avatar", "LoadVRMFromPath", STAGE_BINARY_DIR "/assets/SampleAvatar.vrm");
    // Comparing with the first snapshot, not the previous frame, means a lasting change is
    // reported from the frame that caused it onwards.
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_EQ(stage_run_frame(stage.get(), 1.0f / 30), 0);
        EXPECT_EQ(HostState::Read(), before) << "frame " << frame;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
    }
    // Done by hand so that the checks below see the state after stage_destroy, with the context
    // still current.
    stage.reset();
    EXPECT_EQ(HostState::Read(), before) << "destroying the stage";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
