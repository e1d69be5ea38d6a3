/*
 * Checks that textures filled by upload threads hold the right pixels and let go of the memory
 * they were read from. Each test builds mip chains with known contents, hands their spans and a
 * shared owner to Texture2D::MakeInBackground, and at the end expects the owner's use count to be
 * back at 1. The first test waits for the textures and reads their levels back through GL; the
 * second destroys the device while uploads may still be outstanding.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/Texture2D.h"

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace RenderTests {
namespace {

using UploadThreadTest = RenderTest;

// Every mip level of a texture, each pixel naming the texture, the level and its place.
struct MipChain {
    std::vector<std::vector<std::uint8_t>> levels;
    // Views into the buffers held by `levels`, good only while the chain lives, so whoever reads
    // them must hold the shared pointer too.
    std::vector<std::span<const std::uint8_t>> spans;
};

// Halves the size down to one pixel: 512 gives 10 levels, 1024 gives 11.
std::shared_ptr<MipChain> Chain(int id, int size) {
    auto chain = std::make_shared<MipChain>();
    for (int level = 0, s = size; s >= 1; ++level, s /= 2) {
        std::vector<std::uint8_t> pixels(std::size_t(s) * std::size_t(s) * 4);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(s) + std::size_t(x)) * 4];
                p[0] = std::uint8_t(id);
                p[1] = std::uint8_t(level);
                // Cut to a byte, so it wraps: x = 40, y = 0 gives 280, stored as 24.
                p[2] = std::uint8_t(x * 7 + y);
                p[3] = std::uint8_t(y * 3 + x);
            }
        chain->levels.push_back(std::move(pixels));
    }
    for (const auto& l : chain->levels) chain->spans.emplace_back(l);
    return chain;
}

// A level of a texture as stored, read through a framebuffer of its own.
std::vector<std::uint8_t> ReadLevel(const Texture2D& texture, int level) {
    // The height is taken to equal the width, so only square textures can be read.
    const int size = std::max(1, texture.Width() >> level);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.GlName(), level);
    std::vector<std::uint8_t> pixels(std::size_t(size) * std::size_t(size) * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        // Empty equals no level, so an unreadable framebuffer fails the caller's comparison.
        pixels.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // The raw GL calls above changed bindings behind the device's back, so its cached state no
    // longer holds.
    GraphicsDevice::Current()->DiscardCachedState();
    return pixels;
}

bool AwaitReady(const Texture2D& texture) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!texture.IsReady() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return texture.IsReady();
}

TEST_F(UploadThreadTest, TexturesSubmittedTogetherAllArriveWithTheirOwnPixelsAtEveryLevel) {
    if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
    // More textures than upload threads, large enough that their writes overlap.
    constexpr int count = 7, size = 512;
    TextureOptions options;
    options.filter = FilterMode::Point;
    std::vector<std::shared_ptr<MipChain>> chains;
    std::vector<std::shared_ptr<Texture2D>> textures;
    for (int id = 0; id < count; ++id) {
        // Ids start at 1, so red is never 0 and zeroed storage cannot pass for a written texture.
        chains.push_back(Chain(id + 1, size));
        textures.push_back(Texture2D::MakeInBackground(size, size, options, chains.back()->spans, chains.back()));
    }
    for (int id = 0; id < count; ++id) {
        const Texture2D& t = *textures[std::size_t(id)];
        ASSERT_TRUE(AwaitReady(t)) << "texture " << id;
        const auto& levels = chains[std::size_t(id)]->levels;
        for (std::size_t level = 0; level < levels.size(); ++level)
            EXPECT_TRUE(ReadLevel(t, int(level)) == levels[level]) << "texture " << id << " level " << level;
    }
    // Written, each lets go of its pixels.
    for (const auto& chain : chains) EXPECT_EQ(chain.use_count(), 1);
    // The use counts were taken with the textures still alive, so the release came from the
    // finished write, not from destruction. Clearing before the log checks makes messages from
    // destruction count too.
    textures.clear();
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
    EXPECT_EQ(log->Count(LogLevel::Warning), 0u);
}

TEST_F(UploadThreadTest, ADeviceShutDownWhileItsThreadsWriteWaitsForThemAndLetsGoOfThePixels) {
    // One chain serves all eight textures, so a reference kept by any of them shows in the final
    // count.
    auto chain = Chain(1, 1024);
    TextureOptions options;
    std::vector<std::shared_ptr<Texture2D>> textures;
    {
        auto second = GraphicsDevice::CreateHeadless();
        if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
        // Some being written when the device goes, the rest not begun.
        for (int i = 0; i < 8; ++i)
            textures.push_back(Texture2D::MakeInBackground(1024, 1024, options, chain->spans, chain));
    }
    EXPECT_TRUE(log->Contains("graphics device shut down with live GL objects"));
    device->MakeCurrent();
    // Written or dropped, each texture outlives its device harmlessly, and its pixels go with it.
    for (const auto& t : textures) t->IsReady();
    textures.clear();
    EXPECT_EQ(chain.use_count(), 1);
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

} // namespace
} // namespace RenderTests
