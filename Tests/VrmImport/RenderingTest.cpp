/*
 * Renders an imported avatar into an offscreen texture and judges the result by counting changed
 * pixels. The test goes through states in order: hidden, shown, mouth open, mouth closed, and
 * compares each frame with an earlier picture. The region searched for mouth movement is found by
 * projecting the vertices that the blend shape moves through the same camera.
 */
#include "ImportFixture.h"
#include "SkinnedGeometry.h"

#include "Vrm/BlendShapeProxy.h"

#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"

#include <cstdlib>

namespace VrmImportTests {
namespace {

constexpr int Size = 384;
// Opaque blue; the all-blue reference picture in the test must match it byte for byte.
const Engine::Vector4 Clear{0.0f, 0.0f, 1.0f, 1.0f};

// Both corners are inclusive. The defaults are inside out, so a fresh Rect is empty and the first
// point's min and max set all four sides.
struct Rect {
    int x0 = Size, y0 = Size, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
};

class Rendering : public ImportTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::filesystem::path Path() const { return std::string(GetParam()) == "Godette" ? GodettePath : SampleAvatarPath; }

    // In front of the face, looking back at it along -Z.
    Engine::Camera& AddCamera() {
        Engine::SceneObject& o = runtime->CreateObject("Camera");
        o.GetTransform().SetPosition({0.0f, 1.4f, 1.5f});
        o.GetTransform().SetRotation(Engine::Math::LookRotation({0.0f, 0.0f, -1.0f}));
        auto& camera = o.AddComponent<Engine::Camera>();
        camera.SetBackgroundColor(Clear);
        camera.SetTargetTexture(std::make_shared<Engine::RenderTexture>(Size, Size));
        return camera;
    }

    // Runs a frame before reading, so changes made since the last call show in the picture.
    std::vector<std::uint8_t> Frame(const Engine::Camera& camera) {
        RunFrames(1);
        return Engine::ReadPixels(*camera.TargetTexture());
    }

    // Where the points land in the picture (rows from the top), widened by a pixel.
    static Rect Project(const Engine::Camera& camera, const std::vector<Engine::Vector3>& points) {
        // Aspect 1 because the target is square.
        const Engine::Matrix4 viewProjection = camera.ProjectionMatrix(1.0f) * camera.ViewMatrix();
        Rect r;
        for (const auto& p : points) {
            const Engine::Vector4 clip = viewProjection * Engine::Vector4(p, 1.0f);
            // Points at or behind the camera plane have no place in the picture; dividing by a
            // negative w would mirror them into it.
            if (clip.w <= 0) continue;
            const int x = int((clip.x / clip.w * 0.5f + 0.5f) * Size);
            // Clip space has y up and rows count downward, hence the flip: y/w = 1 lands on row 0.
            const int y = int((0.5f - clip.y / clip.w * 0.5f) * Size);
            r.x0 = std::min(r.x0, x - 1);
            r.y0 = std::min(r.y0, y - 1);
            r.x1 = std::max(r.x1, x + 1);
            r.y1 = std::max(r.y1, y + 1);
        }
        // Clipping keeps Differing within its buffers. Points wholly off one side come out empty:
        // x = -10 gives x0 = 0 and x1 = -9.
        r.x0 = std::max(r.x0, 0);
        r.y0 = std::max(r.y0, 0);
        r.x1 = std::min(r.x1, Size - 1);
        r.y1 = std::min(r.y1, Size - 1);
        return r;
    }

    // Counts pixels, not channels: one is counted once when red, green or blue differs by more
    // than 8, and alpha is ignored. Both pictures must be Size x Size, and `r` must lie inside
    // them.
    static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const Rect& r) {
        int count = 0;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                const std::size_t i = (std::size_t(y) * Size + std::size_t(x)) * 4;
                for (std::size_t c = 0; c < 3; ++c)
                    if (std::abs(int(a[i + c]) - int(b[i + c])) > 8) {
                        ++count;
                        break;
                    }
            }
        return count;
    }
};

TEST_P(Rendering, FaceIsDrawnAndOpensItsMouth) {
    if (!std::filesystem::exists(Path())) GTEST_SKIP() << "fixture not found: " << Path();
    Engine::Camera& camera = AddCamera();
    auto context = Load(Path());
    Engine::SceneObject* root = context->Root();
    ASSERT_NE(root, nullptr);

    const Rect whole{0, 0, Size - 1, Size - 1};
    const Rect middle{Size / 2 - 8, Size / 2 - 8, Size / 2 + 8, Size / 2 + 8}; // 17 x 17
    const std::vector<std::uint8_t> blue = [] {
        std::vector<std::uint8_t> p(std::size_t(Size) * Size * 4, 0);
        for (std::size_t i = 0; i < p.size(); i += 4) p[i + 2] = p[i + 3] = 255;
        return p;
    }();
    // Loading alone must leave the picture at the clear colour; the meshes appear only after
    // ShowMeshes.
    EXPECT_EQ(Differing(Frame(camera), blue, whole), 0) << "nothing is drawn before ShowMeshes";
    context->ShowMeshes();
    const auto closed = Frame(camera);
    // More than 144 of the 289 pixels must have changed.
    EXPECT_GT(Differing(closed, blue, middle), (17 * 17) / 2) << "the avatar covers the middle of the picture";

    auto* proxy = root->GetComponent<Vrm::BlendShapeProxy>();
    ASSERT_NE(proxy, nullptr);
    const Rect mouth = Project(camera, VerticesMovedBy(*root, Vrm::BlendShapePreset::A));
    // An empty region would make the area meaningless and leave no pixels to compare.
    ASSERT_FALSE(mouth.Empty());
    const int area = (mouth.x1 - mouth.x0 + 1) * (mouth.y1 - mouth.y0 + 1);

    proxy->ImmediatelySetValue(Vrm::BlendShapePreset::A, 1.0f);
    const auto open = Frame(camera);
    // A tenth of the region has to change, with a floor of 10 for small ones: an area of 600 needs
    // more than 60, an area of 50 more than 10.
    EXPECT_GT(Differing(closed, open, mouth), std::max(10, area / 10))
        << "mouth region " << mouth.x0 << "," << mouth.y0 << " - " << mouth.x1 << "," << mouth.y1;
    // Setting the weight back must undo the change, with up to three stray pixels allowed.
    proxy->ImmediatelySetValue(Vrm::BlendShapePreset::A, 0.0f);
    EXPECT_LT(Differing(closed, Frame(camera), mouth), 4) << "closing the mouth again restores the picture";
}

INSTANTIATE_TEST_SUITE_P(Files, Rendering, ::testing::Values("Godette", "SampleAvatar"),
                         [](const auto& testInfo) { return std::string(testInfo.param); });

} // namespace
} // namespace VrmImportTests
