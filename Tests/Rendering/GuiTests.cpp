/*
 * Draws a texture and a label from a component's GUI callback, then reads the screen back to check
 * where they landed. The probe shows the camera's target texture, so the camera's picture reaches
 * the screen only through the GUI rect.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/Gui/Gui.h"
#include "Engine/Rendering/Gui/GuiSystem.h"
#include "Engine/Rendering/ScreenTarget.h"
#include "Engine/Screen/Screen.h"

namespace RenderTests {
namespace {

class GuiProbe : public Component {
public:
    using Component::Component;
    std::shared_ptr<RenderTexture> picture;
    int layouts = 0;
    int repaints = 0;
    void OnGUI(const GuiEvent& event) override {
        (event.type == GuiEventType::Layout ? layouts : repaints)++;
        Gui::DrawTexture({0, 100, 100, 100}, *picture);
        Gui::LabelStyle().fontSize = 60;
        Gui::Label("888");
    }
};

using GuiTest = RenderTest;

TEST_F(GuiTest, DrawTextureAndLabelReachTheScreenOverTheCameras) {
    GuiSystem::Install(*runtime, *device);
    Screen::Of(*runtime).SetDisplayResolution(200, 300);
    // The camera's picture: red top half, green bottom half.
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 100, 100, {0, 1, 0, 1});
    // Half the view height at distance 2 with a 60-degree field of view, about 1.155. A quad that
    // tall, centred at 0.577, spans 0 to 1.155 and fills the upper half.
    float halfHeight = 2 * std::tan(30 * Math::Deg2Rad);
    AddRenderer(QuadMesh(4, halfHeight), Unlit({1, 0, 0, 1}), {0, halfHeight / 2, 0});
    SceneObject& o = runtime->CreateObject("Hud");
    auto& probe = o.AddComponent<GuiProbe>();
    probe.picture = camera.TargetTexture();

    Gui::Label("outside the GUI pass: nothing happens");
    RunFrames(2);
    EXPECT_EQ(probe.layouts, 2);
    EXPECT_EQ(probe.repaints, 2);

    const auto& screen = ScreenTarget::Of(*runtime).Texture();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->Width(), 200);
    Picture p = Read(*screen);
    // The rect starts at y = 100, so y = 120 is 20 rows into the picture.
    EXPECT_TRUE(Near(p.At(50, 120), {255, 0, 0, 255})) << "the picture's top is at the rect's top";
    EXPECT_TRUE(Near(p.At(50, 180), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(p.At(150, 250), {0, 0, 0, 255})) << "the rest of the screen stays clear";
    int text = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 200; ++x) {
            Pixel px = p.At(x, y);
            text += px.r > 200 && px.g > 200 && px.b > 200;
        }
    EXPECT_GT(text, 100) << "a 60-pixel label at the top left";
    EXPECT_EQ(Gui::LabelStyle().fontSize, 60) << "the label style is shared";
}

} // namespace
} // namespace RenderTests
