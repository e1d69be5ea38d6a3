/*
 * Loads pictures through TextureRequest and checks both outcomes: a texture with the right size
 * and pixels, or no texture and an error text. Each test has files written to a temporary
 * directory, starts a request by URL and keeps running frames until it is done. A request can be
 * awaited from a routine, as AwaitingLoader does, or polled through IsDone and KeepWaiting.
 */
#include "RenderFixture.h"

#include "Engine/Core/Routine.h"
#include "Engine/Rendering/Image.h"
#include "Engine/Rendering/Sprite.h"
#include "Engine/Rendering/Texture2D.h"
#include "Engine/Rendering/TextureRequest.h"
#include "Engine/Rendering/UiCanvas.h"
#include "Engine/Rendering/UiImage.h"
#include "Tests/Support/Wait.h"

#include <stb/stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace RenderTests {
namespace {

namespace fs = std::filesystem;

// Waits on a request from a routine, as the stage's loaders do.
class AwaitingLoader : public Component {
public:
    using Component::Component;
    // Must be set before Start runs, because Load reads it once when the routine begins.
    std::string url;
    // Empty until Load has begun; kept after the routine ends so that the test can read the
    // texture or the error.
    std::shared_ptr<TextureRequest> request;
    bool finished = false;
    void Start() override { StartRoutine(Load()); }

private:
    Routine Load() {
        request = TextureRequest::Get(url);
        // The routine is suspended here until the request is done, so finished turns true only
        // after a resume.
        co_await request;
        finished = true;
    }
};

class TextureRequestTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's files.
        // Tests within one process share the path, which is why TearDown removes the directory
        // with its contents.
        dir_ = fs::temp_directory_path() / ("rendering-tests-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        RenderTest::TearDown();
        fs::remove_all(dir_);
    }
    fs::path Path(const char* name) const { return dir_ / name; }

    // Frames until the request is done; bounded so a lost request fails instead of hanging.
    bool RunUntilDone(const std::function<bool()>& done) {
        // Frames have to run while waiting, since routines resume in them. The short sleep gives
        // the loading work time instead of spinning through frames.
        return StageTest::WaitUntil(done, [this] {
            RunFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }

    fs::path dir_;
};

// Four colours on the top row, four greys below.
const std::vector<std::uint8_t> pictureRgba = {
    255, 0, 0, 255, 0,  255, 0,  255, 0,   0,   255, 255, 255, 255, 0,   255,
    0,   0, 0, 255, 85, 85,  85, 255, 170, 170, 170, 255, 255, 255, 255, 255,
};

TEST_F(TextureRequestTest, PngLoadsOffTheFrameAndShowsAsStored) {
    WritePng(Path("picture.png"), 4, 2, pictureRgba);
    SceneObject& o = runtime->CreateObject("Loader");
    auto& loader = o.AddComponent<AwaitingLoader>();
    loader.url = "file://" + Path("picture.png").string();
    RunFrames();
    // The frames just run have started the component, so the request exists by now even if its
    // picture is not loaded yet.
    ASSERT_TRUE(loader.request);
    ASSERT_TRUE(RunUntilDone([&] { return loader.finished; }));
    const auto& texture = loader.request->Texture();
    ASSERT_TRUE(texture) << loader.request->Error();
    EXPECT_TRUE(loader.request->Error().empty());
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->Height(), 2);

    // Shown as a backdrop, the picture keeps its orientation and colours.
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 64, 32, {0, 0, 0, 1});
    // Point filtering keeps neighbouring texels from blending. The target has the picture's 2:1
    // shape, so each texel covers 16x16 pixels.
    texture->SetFilterMode(FilterMode::Point);
    SceneObject& canvasObject = runtime->CreateObject("Canvas");
    canvasObject.AddComponent<UiCanvas>().SetWorldCamera(&camera);
    canvasObject.AddComponent<UiImage>().SetSprite(Sprite::Create(texture, {0, 0, 4, 2}, {0, 0}));
    RunFrames();
    Picture p = Read(camera);
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 4; ++x) {
            // Four bytes per texel, rows from the top: x = 2, y = 1 gives offset 24, the grey 170,
            // and is sampled at (0.625, 0.75), the middle of that texel.
            const std::uint8_t* e = &pictureRgba[(y * 4 + x) * 4];
            EXPECT_TRUE(Near(p.AtFraction((x + 0.5f) / 4, (y + 0.5f) / 2), {e[0], e[1], e[2], e[3]}))
                << "texel " << x << "," << y;
        }
}

TEST_F(TextureRequestTest, JpegDecodes) {
    std::vector<std::uint8_t> grey(16 * 16 * 4, 128);
    // Sets every fourth byte, the alpha, to opaque. JPEG stores no alpha, so only the grey goes
    // into the file.
    for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
    ASSERT_TRUE(stbi_write_jpg(Path("grey.jpg").c_str(), 16, 16, 4, grey.data(), 95));
    auto request = TextureRequest::Get("file://" + Path("grey.jpg").string());
    // Get returns before the work is finished: no frame has run yet, so the request must still be
    // waiting.
    EXPECT_TRUE(request->KeepWaiting());
    ASSERT_TRUE(RunUntilDone([&] { return request->IsDone(); }));
    ASSERT_TRUE(request->Texture()) << request->Error();
    EXPECT_EQ(request->Texture()->Width(), 16);
}

// One way for a request to fail, with a part of the error text it must report.
struct FailureCase {
    const char* name;
    const char* file; // written with `content` when set
    const char* content;
    const char* urlPrefix;
    const char* error;
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TextureRequestFailureTest : public TextureRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextureRequestFailureTest, FailsWithAReason) {
    const FailureCase& c = GetParam();
    fs::path path = Path(c.file);
    // A null content writes no file, while an empty string creates a file of zero bytes; the
    // missing and the empty file are different cases with different errors.
    if (c.content) std::ofstream(path, std::ios::binary) << c.content;
    auto request = TextureRequest::Get(std::string(c.urlPrefix) + path.string());
    ASSERT_TRUE(RunUntilDone([&] { return request->IsDone(); }));
    EXPECT_FALSE(request->KeepWaiting());
    EXPECT_FALSE(request->Texture());
    // The text is searched for rather than compared, so the message may hold more, such as a path.
    EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureRequestFailureTest,
                         ::testing::Values(FailureCase{"MissingFile", "absent.png", nullptr, "file://", "cannot open"},
                                           FailureCase{"NotAnImage", "text.png", "this is not a picture", "file://",
                                                       "cannot decode"},
                                           FailureCase{"EmptyFile", "empty.png", "", "file://", "no image data"},
                                           FailureCase{"OtherScheme", "x.png", nullptr, "http://", "unsupported URL"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace RenderTests
