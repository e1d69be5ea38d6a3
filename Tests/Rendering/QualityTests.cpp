/*
 * Checks the quality levels twice: as settings, and by what they do to a rendered picture. The
 * first test switches levels on one runtime and reads the values back. The parameterised test sets
 * a level, draws a white toon cube with a red outline on black, and classifies the pixels by
 * colour to tell whether outlines and MSAA took effect.
 */
#include "RenderFixture.h"

#include "Engine/Rendering/QualitySettings.h"

#include <stdexcept>

namespace RenderTests {
namespace {

using QualityTest = RenderTest;

int CountPixels(const Picture& p, bool (*match)(const Pixel&)) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) n += match(p.At(x, y)) ? 1 : 0;
    return n;
}

TEST_F(QualityTest, ThreeNamedLevelsAndUnknownIndicesThrow) {
    QualitySettings& quality = QualitySettings::Of(*runtime);
    ASSERT_EQ(quality.Levels().size(), 3u);
    EXPECT_EQ(quality.Levels()[0].name, "Very Low");
    EXPECT_EQ(quality.Levels()[2].name, "Ultra");
    quality.SetQualityLevel(2, true);
    // 3 is the first index past the end. A refused index must leave the level alone, so level 2 is
    // still current afterwards.
    for (int bad : {-1, 3, 5}) EXPECT_THROW(quality.SetQualityLevel(bad, true), std::out_of_range);
    EXPECT_EQ(quality.GetQualityLevel(), 2);
    EXPECT_EQ(quality.Current().msaaSamples, 4);
    // Without expensive changes MSAA stays as it was.
    quality.SetQualityLevel(0, false);
    // The call is only partly applied: outlines already follow level 0 while the sample count is
    // still that of level 2.
    EXPECT_EQ(quality.Current().msaaSamples, 4);
    EXPECT_FALSE(quality.Current().outlines);
    quality.SetQualityLevel(0, true);
    EXPECT_EQ(quality.Current().msaaSamples, 1);
}

struct LevelCase {
    int level;
    bool smoothEdges;
    bool outlines;
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level " << c.level; }

class QualityLevelTest : public RenderTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(QualityLevelTest, LevelsChangeWhatIsDrawn) {
    const LevelCase& c = GetParam();
    if (c.smoothEdges && device->MaxSamples() < 4) GTEST_SKIP() << "the device has no 4x MSAA";
    QualitySettings::Of(*runtime).SetQualityLevel(c.level, true);
    Camera& camera = AddCamera({0, 0, -4}, {0, 0, 1}, 96, 96, {0, 0, 0, 1});

    auto toon = std::make_shared<Material>(ShaderKind::Toon);
    toon->SetColor("_ShadeColor", {1, 1, 1, 1});
    toon->SetOutlineWidthMode(OutlineWidthMode::World);
    toon->SetFloat("_OutlineWidth", 8); // centimetres
    toon->SetColor("_OutlineColor", {1, 0, 0, 1});
    MeshRenderer& cube = AddRenderer(CubeMesh(1), toon);
    // The tilt makes the cube's edges cross pixels at a slant, so that with MSAA many of them are
    // partly covered and give blended colours.
    cube.GetTransform().SetRotation(Math::FromEuler({0, 0, 30}));
    RunFrames();
    Picture p = Read(camera);

    int outline = CountPixels(p, [](const Pixel& px) { return px.r > 200 && px.g < 60 && px.b < 60; });
    int mixed = CountPixels(p, [](const Pixel& px) {
        // Not background, surface or outline: an edge sample blended by MSAA.
        auto near = [&](int r, int g, int b) {
            return std::abs(px.r - r) < 12 && std::abs(px.g - g) < 12 && std::abs(px.b - b) < 12;
        };
        // A pixel half outline and half background is about (128, 0, 0), more than 12 away in red
        // from both black and pure red, so it counts as mixed.
        return !near(0, 0, 0) && !near(255, 255, 255) && !near(255, 0, 0);
    });
    if (c.outlines) EXPECT_GT(outline, 40);
    else EXPECT_EQ(outline, 0);
    if (c.smoothEdges) EXPECT_GT(mixed, 20);
    else EXPECT_EQ(mixed, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, QualityLevelTest,
                         ::testing::Values(LevelCase{0, false, false}, LevelCase{1, false, true},
                                           LevelCase{2, true, true}),
                         [](const auto& testInfo) { return "Level" + std::to_string(testInfo.param.level); });

} // namespace
} // namespace RenderTests
