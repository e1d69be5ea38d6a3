/*
 * Sends background pictures to the stage as host messages that carry a file path, and checks what
 * comes of them: the size on the canvas, the pixels in the camera's render target, the life of the
 * texture and the logged errors. The fixture paints a red portrait and a blue landscape PNG in a
 * temporary folder, so a pixel's colour tells which picture is up. A picture arrives some frames
 * after its message, so the tests keep the earlier sprite and run frames until another takes its
 * place or an error is logged.
 */
#include "StageRig.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RectTransform.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Rendering/Sprite.h"
#include "Engine/Rendering/Texture.h"
#include "Engine/Rendering/UiImage.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/MainCameraScript.h"
#include "Tests/Support/Wait.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Colour = std::array<int, 3>;
// SetUp repeats this size as text in its message, and PixelAt uses the width as its row length, so
// all of them have to change together.
constexpr int width = 360, height = 640;
const Colour red{220, 40, 40}, blue{40, 60, 220};

// The tolerance is inclusive and holds for each channel by itself: with 2, a 222 matches 220 and a
// 223 does not.
bool Near(const Colour& a, const Colour& b, int tolerance = 2) {
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    return true;
}

class BackgroundImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<StageRig>();
        // A skip returns from SetUp at once, and the test body does not run, so no test needs to
        // check the device again.
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
        portrait = Paint("portrait.png", 90, 160, red);
        landscape = Paint("landscape.png", 160, 90, blue);
        rig->Screen().SetDisplayResolution(width, height);
        rig->Queue("MainCamera", "InitScreenResolution", R"({"width":360,"height":640})");
        // The message is delivered at the start of a frame; without this one a test could read a
        // target of another size.
        rig->Frames(1);
    }

    // Writes tightly packed 8-bit RGB, so the row stride is w * 3: 270 bytes for the portrait
    // picture. Throws when the file can't be written, which fails the test before it waits for a
    // picture that does not exist.
    std::string Paint(const std::string& name, int w, int h, const Colour& colour) {
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < w * h; ++i)
            for (int c : colour) rgb.push_back(static_cast<std::uint8_t>(c));
        const std::string path = (dir.Path() / name).string();
        if (!stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3)) throw std::runtime_error("cannot write " + path);
        return path;
    }

    Engine::UiImage& Image() { return *rig->Runtime().Find("Background")->GetComponent<Engine::UiImage>(); }
    Engine::Vector2 Size() {
        return rig->Runtime().Find("Background")->GetComponent<Engine::RectTransform>()->SizeDelta();
    }
    // Whoever keeps the returned pointer keeps that sprite alive, so a new sprite can't reuse its
    // address and comparing pointers is enough to notice a change.
    std::shared_ptr<Engine::Sprite> Sprite() { return Image().GetSprite(); }

    // Sends the message and runs frames until the picture changes or `log` holds an error.
    void Show(const char* method, const std::string& path, const Engine::LogCapture& log) {
        const auto before = Sprite();
        rig->Queue("Canvas", method, path);
        AwaitChange(before, log, std::string(method) + " " + path);
    }

    // Runs frames until the picture is no longer `before` or `log` holds a new error.
    void AwaitChange(const std::shared_ptr<Engine::Sprite>& before, const Engine::LogCapture& log,
                     const std::string& what) {
        // Counted at the start, so that errors already in the log don't end the wait.
        const std::size_t errors = log.Count(Engine::LogLevel::Error);
        if (!StageTest::WaitUntil([&] { return Sprite() != before || log.Count(Engine::LogLevel::Error) > errors; },
                                  [this] {
                                      rig->Frames(1);
                                      // A pause in real time keeps the loop from spinning through
                                      // frames while the file is still loading.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  }))
            ADD_FAILURE() << what << ": neither a picture nor an error came";
    }

    // Row 0 is the top. Four bytes per pixel, alpha dropped: (359, 0) starts at byte 1436. Each
    // call reads the whole target again, so keep calls few.
    Colour PixelAt(int x, int y) {
        const auto pixels = Engine::ReadPixels(*rig->CameraScript().RenderTarget());
        const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 4;
        return {pixels.at(i), pixels.at(i + 1), pixels.at(i + 2)};
    }
    // The corners are the first pixels to show the clear colour if the picture does not cover the
    // whole target.
    std::vector<Colour> Corners() {
        return {PixelAt(0, 0), PixelAt(width - 1, 0), PixelAt(0, height - 1), PixelAt(width - 1, height - 1)};
    }

    // Declared before the rig and so destroyed after it: the folder outlives the stage that reads
    // from it.
    TempDir dir;
    std::string portrait, landscape;
    std::unique_ptr<StageRig> rig;
};

TEST_F(BackgroundImageTest, ALandscapePictureReplacesThePortraitOneAndFreesIt) {
    Engine::LogCapture log;
    EXPECT_FALSE(Image().Enabled()) << "no background until the host sends one";
    Show("SetPortraitBackgroundImage", portrait, log);
    ASSERT_NE(Sprite(), nullptr);
    EXPECT_TRUE(Image().Enabled());
    // The size is an aspect in small whole numbers, not the picture's 90 by 160 pixels. It follows
    // from the message's method, as the missing files below show.
    EXPECT_EQ(Size(), Engine::Vector2(9, 16));
    // Holding the texture object lets the test ask for its GL name after the replacement; the name
    // has to become 0 although this pointer still keeps the object alive.
    std::shared_ptr<Engine::Texture> first = Sprite()->GetTexture();
    EXPECT_EQ(first->Width(), 90);
    EXPECT_EQ(first->Height(), 160);
    EXPECT_EQ(Sprite()->GetRect().width, 90);
    EXPECT_EQ(Sprite()->GetRect().height, 160);
    EXPECT_EQ(Sprite()->GetRect().x, 0);
    EXPECT_EQ(Sprite()->Pivot(), Engine::Vector2(0, 0));
    for (const auto& corner : Corners()) EXPECT_TRUE(Near(corner, red));
    rig->Frames(2);
    // The reference for the count after the swap: one texture gone and one added has to give the
    // same number.
    const std::size_t textures = rig->stage.Graphics()->LiveObjects(Engine::GlObjectKind::Texture);

    // The new aspect applies at once, before the picture arrives.
    const auto shown = Sprite();
    rig->Queue("Canvas", "SetLandscapeBackgroundImage", landscape);
    rig->Frames(1);
    EXPECT_EQ(Size(), Engine::Vector2(16, 9));
    EXPECT_EQ(Sprite(), shown);
    // One request only: a second one would bring a second texture a frame later.
    AwaitChange(shown, log, "the landscape picture");
    // The wait also ends on an error, so the change itself has to be checked before the new sprite
    // is used.
    ASSERT_NE(Sprite(), shown);
    EXPECT_EQ(Sprite()->GetTexture()->Width(), 160);
    EXPECT_EQ(Sprite()->GetTexture()->Height(), 90);
    EXPECT_EQ(first->GlName(), 0u) << "the replaced texture is destroyed";
    rig->Frames(1);
    EXPECT_EQ(rig->stage.Graphics()->LiveObjects(Engine::GlObjectKind::Texture), textures)
        << rig->stage.Graphics()->LiveObjectsReport();
    for (const auto& corner : Corners()) EXPECT_TRUE(Near(corner, blue));
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(BackgroundImageTest, AMissingFileLogsItsUrlAndKeepsTheEarlierPicture) {
    Engine::LogCapture log;
    Show("SetPortraitBackgroundImage", portrait, log);
    const auto shown = Sprite();
    ASSERT_NE(shown, nullptr);

    struct Case {
        const char* method;
        std::string path;
        Engine::Vector2 size;
    };
    // The methods alternate, so each case has to turn the aspect left by the one before, from 9:16
    // to 16:9 and back; a failed load that left the size alone would show.
    const Case cases[] = {
        {"SetLandscapeBackgroundImage", (dir.Path() / "missing.png").string(), {16, 9}},
        {"SetPortraitBackgroundImage", "relative/missing.png", {9, 16}},
        {"SetLandscapeBackgroundImage", (dir.Path() / "a%20b c.png").string(), {16, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.Clear();
        Show(c.method, c.path, log);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, Engine::LogLevel::Error);
        EXPECT_EQ(entries[0].text, "Failed to load texture url:file://" + c.path);
        EXPECT_EQ(Sprite(), shown);
        EXPECT_TRUE(Image().Enabled());
        EXPECT_EQ(Size(), c.size) << "the new aspect stays";
        EXPECT_NE(shown->GetTexture()->GlName(), 0u);
        for (const auto& corner : Corners()) EXPECT_TRUE(Near(corner, red));
    }

    // The path goes into the URL as it is: a name with a space and an escape loads.
    std::filesystem::copy_file(landscape, dir.Path() / "a%20b c.png");
    log.Clear();
    // This very path failed in the last case, so the load also shows that an earlier failure is
    // not remembered.
    Show("SetLandscapeBackgroundImage", (dir.Path() / "a%20b c.png").string(), log);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    EXPECT_NE(Sprite(), shown);
}

TEST_F(BackgroundImageTest, AnEmptyPathHidesTheBackgroundUntilTheNextPicture) {
    Engine::LogCapture log;
    Show("SetPortraitBackgroundImage", portrait, log);
    const auto shown = Sprite();
    ASSERT_NE(shown, nullptr);
    // The camera's colour as bytes, rounded to nearest by the added half: 0.5 gives 127.5 + 0.5 =
    // 128. This is what the corners show once the background is hidden.
    const Colour clear = [&] {
        const Engine::Vector4 c = rig->Runtime().Find("MainCamera")->GetComponent<Engine::Camera>()->BackgroundColor();
        return Colour{int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
    }();

    // Queued without Show, which waits for a new picture or an error; an empty path should bring
    // neither, so a fixed number of frames runs.
    rig->Queue("Canvas", "SetLandscapeBackgroundImage", "");
    rig->Frames(3);
    EXPECT_FALSE(Image().Enabled());
    EXPECT_EQ(Size(), Engine::Vector2(9, 16)) << "an empty path changes only the visibility";
    EXPECT_NE(shown->GetTexture()->GlName(), 0u) << "the texture stays owned";
    for (const auto& corner : Corners()) EXPECT_TRUE(Near(corner, clear));

    Show("SetLandscapeBackgroundImage", landscape, log);
    EXPECT_TRUE(Image().Enabled());
    // The hidden picture's texture is freed only now that another picture takes its place.
    EXPECT_EQ(shown->GetTexture()->GlName(), 0u);
    for (const auto& corner : Corners()) EXPECT_TRUE(Near(corner, blue));
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(BackgroundImageTest, TheBackgroundIsBehindTheAvatar) {
    if (!std::filesystem::exists(StageRig::SampleAvatar())) GTEST_SKIP() << StageRig::SampleAvatar() << " is absent";
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    Engine::LogCapture log;
    Show("SetPortraitBackgroundImage", portrait, log);
    rig->Frames(2);
    // The top corners and the top edge's middle: the hands may reach the bottom corners.
    for (const auto& pixel : {PixelAt(0, 0), PixelAt(width / 2, 0), PixelAt(width - 1, 0)})
        EXPECT_TRUE(Near(pixel, red)) << pixel[0] << " " << pixel[1] << " " << pixel[2];

    // Where the chest shows, the avatar covers the picture.
    auto& camera = *rig->Runtime().Find("MainCamera")->GetComponent<Engine::Camera>();
    const Engine::Vector3 chest =
        rig->Registry().GetAvatarAnimator()->GetBoneTransform(Engine::HumanBodyBones::Chest)->Position();
    // Read from the right: world to view, then to clip space. The aspect has to be the target's
    // own, or the point would land in the wrong column.
    const Engine::Vector4 clip =
        camera.ProjectionMatrix(float(width) / height) * camera.ViewMatrix() * Engine::Vector4(chest, 1);
    // Maps -1..1 to pixels and turns the vertical axis over, as row 0 is the top: a clip.y /
    // clip.w of 0.5 gives (1 - 0.75) * 640 = row 160.
    const int x = int((clip.x / clip.w + 1) / 2 * width), y = int((1 - (clip.y / clip.w + 1) / 2) * height);
    ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
    // One channel more than 30 away from red is enough. The wide tolerance keeps a slightly tinted
    // background from passing as the avatar.
    EXPECT_FALSE(Near(PixelAt(x, y), red, 30));
}

} // namespace
