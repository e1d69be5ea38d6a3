/*
 * Checks where UI images land, both in a camera's picture and on the screen, and the layout
 * arithmetic behind it. AddBackdrop builds a canvas with a child image whose RectTransform covers
 * its parent; the camera given to the canvas decides the target. With a camera the image lies
 * behind the scene, and with null it goes to the ScreenTarget texture.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/RectTransform.h"
#include "Engine/Rendering/ScreenTarget.h"
#include "Engine/Rendering/Sprite.h"
#include "Engine/Rendering/Texture2D.h"
#include "Engine/Rendering/UiCanvas.h"
#include "Engine/Rendering/UiImage.h"
#include "Engine/Screen/Screen.h"

namespace RenderTests {
namespace {

class UiTest : public RenderTest {
protected:
    // A canvas with one child image of a red | green picture, sized by aspect to cover.
    UiImage& AddBackdrop(Camera* camera, const Vector2& aspect) {
        SceneObject& canvas = runtime->CreateObject("Canvas");
        canvas.AddComponent<UiCanvas>().SetWorldCamera(camera);
        SceneObject& background = runtime->CreateObject("Background", &canvas);
        auto& layout = background.AddComponent<RectTransform>();
        // With EnvelopeParent the size delta serves as a ratio, not as a size in pixels.
        layout.SetSizeDelta(aspect);
        layout.SetAspectMode(AspectMode::EnvelopeParent);
        auto texture = PixelTexture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
        auto& image = background.AddComponent<UiImage>();
        image.SetSprite(Sprite::Create(texture, {0, 0, 2, 1}, {0, 0}));
        return image;
    }
};

TEST_F(UiTest, BackdropCoversTheCamerasPictureBehindTheScene) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 90, 160, {0, 0, 0, 1});
    UiImage& image = AddBackdrop(&camera, {16, 9});
    AddRenderer(QuadMesh(0.2f, 0.2f), Unlit({0, 0, 1, 1}));
    RunFrames();
    Picture p = Read(camera);
    // A landscape picture enveloping a portrait target: its middle third fills the picture.
    for (float y : {0.01f, 0.5f, 0.99f}) {
        // At full height the picture is about 284 wide and only 90 of that shows, centred, so the
        // red and green halves still meet in the middle.
        EXPECT_TRUE(Near(p.AtFraction(0.02f, y), {255, 0, 0, 255})) << y;
        EXPECT_TRUE(Near(p.AtFraction(0.98f, y), {0, 255, 0, 255})) << y;
    }
    EXPECT_TRUE(Near(p.AtFraction(0.5f, 0.5f), {0, 0, 255, 255})) << "the scene is drawn over the backdrop";

    image.SetEnabled(false);
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.02f, 0.5f), {0, 0, 0, 255}));
}

TEST_F(UiTest, EnvelopeLayoutKeepsTheAspectAndCentres) {
    SceneObject& o = runtime->CreateObject("Rect");
    auto& layout = o.AddComponent<RectTransform>();
    layout.SetSizeDelta({16, 9});
    layout.SetAspectMode(AspectMode::EnvelopeParent);
    Rect r = layout.ComputeRect({0, 0, 720, 1280});
    EXPECT_FLOAT_EQ(r.height, 1280);
    // The height decides: 1280 * 16 / 9 is about 2276, wider than the 720 of the parent, and the
    // excess hangs over equally on both sides.
    EXPECT_FLOAT_EQ(r.width, 1280 * 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(r.Center().x, 360);
    layout.SetAspectMode(AspectMode::None);
    layout.SetAnchors({0, 0}, {1, 1});
    // The anchors span the whole parent and the delta is added to that span: 720 - 20 = 700,
    // centred, which leaves 10 on each side.
    layout.SetSizeDelta({-20, 0});
    r = layout.ComputeRect({0, 0, 720, 1280});
    EXPECT_EQ(r, (Rect{10, 0, 700, 1280}));
}

TEST_F(UiTest, CanvasWithoutCameraGoesOverTheScreen) {
    // A 40x30 display has the backdrop's 4:3 shape, so nothing is cropped.
    Screen::Of(*runtime).SetDisplayResolution(40, 30);
    AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16); // renders elsewhere; the screen stays black
    AddBackdrop(nullptr, {4, 3});
    RunFrames();
    const auto& screen = ScreenTarget::Of(*runtime).Texture();
    ASSERT_TRUE(screen);
    Picture p = Read(*screen);
    EXPECT_TRUE(Near(p.AtFraction(0.1f, 0.5f), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(p.AtFraction(0.9f, 0.5f), {0, 255, 0, 255}));
}

} // namespace
} // namespace RenderTests
