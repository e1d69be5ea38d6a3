/*
 * Exercises the graphics device against a real OpenGL ES 3 context: what it reports, how it counts
 * live GL objects, and how it copes with another device or with GL state changed behind its back.
 * The tests share one notion of a current device: creating a second one makes it current, objects
 * made afterwards count towards it, and destroying it puts the fixture's device back. Tests
 * needing a second device therefore keep it in an inner scope and check `device` once that scope
 * has closed.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/Texture2D.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <thread>

namespace RenderTests {
namespace {

using DeviceTest = RenderTest;

TEST_F(DeviceTest, HeadlessContextIsCurrentAndCapable) {
    EXPECT_EQ(GraphicsDevice::Current(), device.get());
    EXPECT_TRUE(device->IsHeadless());
    EXPECT_FALSE(device->RendererName().empty());
    EXPECT_GE(device->MaxSamples(), 1);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // With a start position of 0, rfind can only match at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(std::string(version).rfind("OpenGL ES 3", 0), 0u) << version;
}

TEST_F(DeviceTest, TracksEveryObjectUntilReleased) {
    auto texture = PixelTexture(1, 1, {1, 2, 3, 4});
    auto target = std::make_shared<RenderTexture>(8, 8);
    ASSERT_TRUE(target->Create());
    auto mesh = QuadMesh(1, 1);
    mesh->Upload();
    // One texture is the 1x1 image and the other belongs to the render target, which also accounts
    // for the framebuffer and renderbuffer. The mesh holds the three buffers and the vertex array.
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Texture), 2u);
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Framebuffer), 1u);
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Renderbuffer), 1u);
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Buffer), 3u);
    EXPECT_EQ(device->LiveObjects(GlObjectKind::VertexArray), 1u);

    texture->Destroy();
    mesh->Destroy();
    EXPECT_EQ(texture->GlName(), 0u);
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Buffer), 0u);
    target.reset();
    EXPECT_EQ(device->LiveObjects(), 0u) << device->LiveObjectsReport();
}

TEST_F(DeviceTest, ShutdownReportsLeaksAndResourcesOutlivingTheirDeviceAreHarmless) {
    std::shared_ptr<Texture2D> orphan;
    {
        auto second = GraphicsDevice::CreateHeadless();
        EXPECT_EQ(GraphicsDevice::Current(), second.get());
        // Declared outside the scope, so the texture is still alive when `second` is destroyed and
        // shows up in the log as texture=1.
        orphan = PixelTexture(1, 1, {255, 255, 255, 255});
        EXPECT_EQ(second->LiveObjects(GlObjectKind::Texture), 1u);
    }
    EXPECT_TRUE(log->Contains("graphics device shut down with live GL objects: texture=1"));
    // The first device is current again, and the orphan frees nothing of it.
    EXPECT_EQ(GraphicsDevice::Current(), device.get());
    orphan.reset();
    EXPECT_EQ(device->LiveObjects(), 0u);
}

TEST_F(DeviceTest, DiscardedStateIsSetAgainAfterTheHostChangedIt) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1});
    auto material = Unlit({1, 0, 0, 1});
    AddRenderer(QuadMesh(1, 1), material);
    RunFrames();
    Picture before = Read(camera);
    ASSERT_TRUE(Near(before.AtFraction(0.5f, 0.5f), {255, 0, 0, 255}));

    // What a host might leave behind after its own drawing.
    auto disturb = [] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        glBindVertexArray(0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        // Only green and alpha may be written now, so a red quad would lose its colour even if it
        // got past the culling and the one-pixel scissor.
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        glViewport(0, 0, 2, 2);
    };
    disturb();
    device->DiscardCachedState();
    RunFrames();
    Picture after = Read(camera);
    EXPECT_EQ(after.rgba, before.rgba);

    // Without the discard the cache believes nothing changed, and the new colour never lands.
    // (Only switches here: a stale vertex array binding would crash the driver.)
    material->SetColor("_Color", {0, 1, 0, 1});
    glEnable(GL_SCISSOR_TEST);
    // Green passes the colour mask, so it is the scissor that keeps the centre as it was: drawing
    // reaches only the corner pixel.
    glScissor(0, 0, 1, 1);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    RunFrames();
    // Discarding draws nothing, so the read below still sees the frame made under the stale state.
    // The following frame sets the state again.
    device->DiscardCachedState();
    EXPECT_FALSE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 255, 0, 255}));
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 255, 0, 255}));
}

} // namespace
} // namespace RenderTests

namespace RenderTests {
namespace {

TEST_F(DeviceTest, AdoptsTheCallersContextAndRefusesWithoutOne) {
    {
        auto adopted = GraphicsDevice::AdoptCurrentContext();
        EXPECT_FALSE(adopted->IsHeadless());
        EXPECT_EQ(GraphicsDevice::Current(), adopted.get());
        auto texture = PixelTexture(1, 1, {9, 9, 9, 9});
        EXPECT_EQ(adopted->LiveObjects(GlObjectKind::Texture), 1u);
        EXPECT_EQ(device->LiveObjects(GlObjectKind::Texture), 0u);
        // Its upload thread shares the caller's context.
        ASSERT_TRUE(Texture2D::UploadsInBackground());
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9, 8, 7, 6});
        // The span only views the bytes, which is why `pixels` is handed over as well: its shared
        // ownership can keep them alive for the upload thread.
        const std::span<const std::uint8_t> levels[] = {*pixels};
        TextureOptions options;
        options.mipmaps = false;
        auto background = Texture2D::MakeInBackground(1, 1, options, levels, pixels);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The deadline turns an upload that never finishes into a failed assertion instead of a
        // hang.
        while (!background->IsReady() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(background->IsReady());
        EXPECT_EQ(adopted->LiveObjects(GlObjectKind::Texture), 2u);
        EXPECT_FALSE(log->Contains("no upload context"));
    }
    EXPECT_EQ(GraphicsDevice::Current(), device.get());

    // The display must be fetched first, because EGL reports none once no context is current.
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_THROW(GraphicsDevice::AdoptCurrentContext(), GraphicsDeviceError);
    device->MakeCurrent();
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

} // namespace
} // namespace RenderTests
