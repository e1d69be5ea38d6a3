#include "RenderFixture.h"

#include "Engine/Rendering/QualitySettings.h"

#include <chrono>
#include <string>
#include <thread>

namespace RenderTests {
namespace {

class BackgroundLinkTest : public RenderTest {
protected:
    // How the scene's programs are made on a device of their own, to which every one is new.
    enum class Link { WhenDrawn, InBackgroundThenWarmedUp, InBackgroundThenDrawnAtOnce, BehindWritesThenDrawnAtOnce };

    Picture DrawOnOwnDevice(Link link) {
        Picture picture;
        {
            auto own = GraphicsDevice::CreateHeadless();
            runtime = std::make_unique<Runtime>();
            RenderSystem::Install(*runtime, *own);
            QualitySettings::Of(*runtime).SetQualityLevel(2); // outlines drawn
            {
                // A toon material with its outline, sampling textures on several units.
                auto material = std::make_shared<Material>(ShaderKind::Toon);
                material->SetTexture("_MainTex", PixelTexture(2, 2,
                                                              {255, 0, 0, 255, 0, 255, 0, 255, //
                                                               0, 0, 255, 255, 255, 255, 0, 255}));
                material->SetTexture("_ShadeTexture", PixelTexture(1, 1, {60, 20, 90, 255}));
                material->SetTexture("_EmissionMap", PixelTexture(1, 1, {0, 80, 0, 255}));
                material->SetColor("_EmissionColor", {1, 1, 1, 1});
                material->SetColor("_RimColor", {0.2f, 0.2f, 0.6f, 1});
                material->SetFloat("_OutlineWidthMode", 2);
                material->SetFloat("_OutlineWidth", 0.5f);
                material->SetColor("_OutlineColor", {1, 1, 0, 1});
                Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 32);
                MeshRenderer& renderer = AddRenderer(QuadMesh(1, 1), material);
                // Large writes ahead of the links, so that a draw likely finds their jobs not begun.
                std::vector<std::shared_ptr<Texture2D>> writes;
                auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(1024) * 1024 * 4, 128);
                if (link == Link::BehindWritesThenDrawnAtOnce) {
                    TextureOptions options;
                    options.mipmaps = false;
                    const std::span<const std::uint8_t> levels[] = {*pixels};
                    for (int i = 0; i < 4; ++i)
                        writes.push_back(Texture2D::MakeInBackground(1024, 1024, options, levels, pixels));
                }
                if (link != Link::WhenDrawn) {
                    if (!Texture2D::UploadsInBackground()) {
                        ADD_FAILURE() << "the device has no upload thread";
                        return picture;
                    }
                    EXPECT_EQ(RenderSystem::CompileProgramsInBackground(*runtime, renderer), 2);
                    EXPECT_EQ(RenderSystem::CompileProgramsInBackground(*runtime, renderer), 0);
                }
                if (link == Link::InBackgroundThenWarmedUp) {
                    std::size_t cursor = 0;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    for (WarmUpProgress p;
                         (p = RenderSystem::WarmUpNext(*runtime, renderer, cursor)) != WarmUpProgress::Done;)
                        if (p == WarmUpProgress::Waiting) {
                            if (std::chrono::steady_clock::now() > until) {
                                ADD_FAILURE() << "the background link never ended";
                                break;
                            }
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                    EXPECT_EQ(RenderSystem::CompilePrograms(renderer), 0);
                }
                RunFrames();
                picture = Read(camera);
                for (auto& t : writes) t->Destroy();
            }
            runtime.reset();
            EXPECT_EQ(own->LiveObjects(), 0u) << own->LiveObjectsReport();
        }
        device->MakeCurrent();
        runtime = std::make_unique<Runtime>();
        RenderSystem::Install(*runtime, *device);
        return picture;
    }
};

// Programs linked on the upload thread draw what programs linked on the main thread draw,
// whether the warm-up waited for them or a draw came first (and waited for a job, or took the
// work of one not begun).
TEST_F(BackgroundLinkTest, AProgramLinkedInTheBackgroundDrawsAsOneLinkedOnTheMainThread) {
    const Picture expected = DrawOnOwnDevice(Link::WhenDrawn);
    ASSERT_FALSE(expected.rgba.empty());
    EXPECT_FALSE(Near(expected.AtFraction(0.5f, 0.5f), {0, 0, 255, 255}, 20)) << "the quad is not drawn";
    for (const Link link :
         {Link::InBackgroundThenWarmedUp, Link::InBackgroundThenDrawnAtOnce, Link::BehindWritesThenDrawnAtOnce}) {
        SCOPED_TRACE(static_cast<int>(link));
        EXPECT_EQ(DrawOnOwnDevice(link).rgba, expected.rgba);
    }
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

// A device destroyed while its links are queued (some not begun, one perhaps linking, some
// perhaps done) goes without a hang or an error, and the other device draws on.
TEST_F(BackgroundLinkTest, ADeviceDestroyedWhileLinksAreQueuedIsClean) {
    int submitted = 0;
    {
        auto own = GraphicsDevice::CreateHeadless();
        if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
        Runtime second;
        RenderSystem::Install(second, *own);
        auto mesh = QuadMesh(1, 1);
        // Each a variant of its own.
        for (int i = 0; i < 8; ++i) {
            auto material = std::make_shared<Material>(ShaderKind::Toon);
            if (i & 1) material->SetColor("_EmissionColor", {1, 1, 1, 1});
            if (i & 2) material->SetColor("_RimColor", {1, 1, 1, 1});
            if (i & 4) material->SetFloat("_UvAnimScrollX", 0.5f);
            material->SetFloat("_OutlineWidthMode", 1);
            material->SetFloat("_OutlineWidth", 0.1f);
            MeshRenderer& renderer = second.CreateObject("Renderer").AddComponent<MeshRenderer>();
            renderer.SetMesh(mesh);
            renderer.SetMaterial(material);
            submitted += RenderSystem::CompileProgramsInBackground(second, renderer);
        }
    }
    // Eight surfaces; a fixed-colour outline only tells scrolling from not.
    EXPECT_EQ(submitted, 10);
    device->MakeCurrent();
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16);
    AddRenderer(QuadMesh(1, 1), Unlit({0, 1, 0, 1}));
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 255, 0, 255}));
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

} // namespace
} // namespace RenderTests
