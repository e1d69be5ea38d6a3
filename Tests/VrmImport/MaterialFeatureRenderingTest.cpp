#include "ImportFixture.h"

#include "../VrmParse/TestGlb.h"

#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/Image.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace VrmImportTests {
namespace {

constexpr int Size = 256;

// Godette as the file has it and in copies whose MToon materials gain a texture property; each
// copy's picture is compared with the original's.
class FixtureCopyRendering : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        Engine::SceneObject& o = runtime->CreateObject("Camera");
        o.GetTransform().SetPosition({0.0f, 1.25f, 1.6f});
        o.GetTransform().SetRotation(Engine::Math::LookRotation({0.0f, 0.0f, -1.0f}));
        camera_ = &o.AddComponent<Engine::Camera>();
        camera_->SetBackgroundColor({0, 0, 1, 1});
        camera_->SetTargetTexture(std::make_shared<Engine::RenderTexture>(Size, Size));
    }

    // The picture of `bytes`, the avatar shown for one frame and then disposed of.
    std::vector<std::uint8_t> Picture(const std::vector<std::uint8_t>& bytes) {
        Answer answer;
        auto context = Start(bytes, answer);
        EXPECT_TRUE(RunUntilAnswered(answer));
        EXPECT_EQ(answer.loaded, 1) << answer.Message();
        context->ShowMeshes();
        RunFrames(1);
        auto pixels = Engine::ReadPixels(*camera_->TargetTexture());
        context.reset();
        RunFrames(1);
        return pixels;
    }

    // `bytes` appended to the file's buffer as a new buffer view; its index.
    static std::size_t AppendView(VrmParseTest::GlbParts& parts, const std::vector<std::uint8_t>& bytes) {
        auto& j = parts.json;
        while (parts.bin.size() % 4) parts.bin.push_back(0);
        j["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", parts.bin.size()}, {"byteLength", bytes.size()}});
        parts.bin.insert(parts.bin.end(), bytes.begin(), bytes.end());
        j["buffers"][0]["byteLength"] = parts.bin.size();
        return j["bufferViews"].size() - 1;
    }

    // Godette with every MToon material's `property` set to a new 1x1 texture of `colour`.
    static std::vector<std::uint8_t> WithTexture(const std::vector<std::uint8_t>& original, const char* property,
                                                 const std::array<std::uint8_t, 3>& colour) {
        const auto png = std::filesystem::temp_directory_path() /
                         ("stage-material-" + std::to_string(::getpid()) + "-" + property + ".png");
        const std::uint8_t rgba[] = {colour[0], colour[1], colour[2], 255};
        Engine::WritePng(png, 1, 1, rgba);
        const std::vector<std::uint8_t> encoded = ReadFile(png);
        std::filesystem::remove(png);

        VrmParseTest::GlbParts parts = VrmParseTest::SplitGlb(original);
        auto& j = parts.json;
        j["images"].push_back({{"bufferView", AppendView(parts, encoded)}, {"mimeType", "image/png"}});
        j["textures"].push_back({{"source", j["images"].size() - 1}});
        for (auto& m : j["extensions"]["VRM"]["materialProperties"])
            if (m["shader"] == "VRM/MToon") m["textureProperties"][property] = j["textures"].size() - 1;
        return VrmParseTest::BuildGlb(parts);
    }

    // Godette with every image's bytes replaced by `encoded`.
    static std::vector<std::uint8_t> WithImages(const std::vector<std::uint8_t>& original,
                                                const std::vector<std::uint8_t>& encoded) {
        VrmParseTest::GlbParts parts = VrmParseTest::SplitGlb(original);
        const std::size_t view = AppendView(parts, encoded);
        for (auto& image : parts.json["images"]) {
            image["bufferView"] = view;
            image["mimeType"] = "image/png";
        }
        return VrmParseTest::BuildGlb(parts);
    }

    static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int count = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[i + std::size_t(c)]) - int(b[i + std::size_t(c)])) > 8) {
                    ++count;
                    break;
                }
        return count;
    }

    Engine::Camera* camera_ = nullptr;
};

// On a real avatar: a matcap adds light where it is not black, an outline-width texture removes
// the outlines where it is black, and a normal map bends the shading where it is not flat (the
// meshes get tangents made for it).
TEST_F(FixtureCopyRendering, MatcapOutlineWidthAndNormalMapChangeTheAvatarOnlyWhereTheySaySo) {
    if (!std::filesystem::exists(GodettePath)) GTEST_SKIP() << "fixture not found: " << GodettePath;
    const auto original = ReadFile(GodettePath);
    const auto plain = Picture(original);
    struct Case {
        const char* property;
        std::array<std::uint8_t, 3> colour;
        bool changes;
    };
    const Case cases[] = {
        {"_SphereAdd", {160, 160, 160}, true},     {"_SphereAdd", {0, 0, 0}, false},
        {"_OutlineWidthTexture", {0, 0, 0}, true}, {"_OutlineWidthTexture", {255, 255, 255}, false},
        {"_BumpMap", {230, 128, 160}, true},  // bent towards +X
        {"_BumpMap", {128, 128, 255}, false}, // flat, to within the texel's rounding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + (c.changes ? " changes" : " keeps"));
        const int differing = Differing(plain, Picture(WithTexture(original, c.property, c.colour)));
        if (c.changes) EXPECT_GT(differing, 200);
        else EXPECT_LE(differing, 2);
    }
}

// A picture whose header reads well but whose data does not decode: its textures are made from
// the header before the decode fails, and must then sample white, as a white picture does.
TEST_F(FixtureCopyRendering, AnImageThatFailsToDecodeAfterItsHeaderSamplesWhite) {
    if (!std::filesystem::exists(GodettePath)) GTEST_SKIP() << "fixture not found: " << GodettePath;
    const auto original = ReadFile(GodettePath);
    const auto png = std::filesystem::temp_directory_path() / ("stage-white-" + std::to_string(::getpid()) + ".png");
    const std::vector<std::uint8_t> white(std::size_t(256) * 256 * 4, 255);
    Engine::WritePng(png, 256, 256, white);
    const std::vector<std::uint8_t> encoded = ReadFile(png);
    std::filesystem::remove(png);
    // The signature and the header chunk, then a data chunk of junk.
    std::vector<std::uint8_t> broken = {0, 0, 0, 4, 'I', 'D', 'A', 'T', 1, 2, 3, 4, 0, 0, 0, 0};
    broken.insert(broken.begin(), encoded.begin(), encoded.begin() + 33);

    const auto whitePicture = Picture(WithImages(original, encoded));
    log->Clear();
    EXPECT_LE(Differing(whitePicture, Picture(WithImages(original, broken))), 2);
    EXPECT_TRUE(log->Contains("the materials using it sample white instead"));
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

} // namespace
} // namespace VrmImportTests
