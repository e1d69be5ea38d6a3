/*
 * Walks the fixture folder recursively, parses each .vrm file and checks that the result is
 * consistent enough to index without bounds errors, while an ImportError counts as a valid outcome
 * if it carries a real message.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestGlb.h"
#include "Vrm/Parse/ParseGlb.h"

namespace VrmParseTest {
namespace {

// Every real file either imports or fails with a message; nothing else may escape.
TEST(VrmParseFixtures, EveryExternalFileParsesOrFailsWithAMessage) {
    if (!std::filesystem::is_directory(FixtureDir)) GTEST_SKIP() << "fixtures not found at " << FixtureDir;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FixtureDir)) {
        if (entry.path().extension() != ".vrm") continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        const auto bytes = ReadFile(entry.path());
        try {
            const auto doc = Vrm::ParseGlb(bytes);
            EXPECT_FALSE(doc.nodes.empty());
            // Node gives -1 for a bone that is not mapped.
            EXPECT_NE(doc.humanoid.Node(Engine::HumanBodyBones::Hips), -1);
            for (const auto& mesh : doc.meshes)
                for (const auto& p : mesh.primitives) {
                    // These two must be ASSERTs, since vertexCount below is looked up with this
                    // index.
                    ASSERT_GE(p.vertexData, 0);
                    ASSERT_LT(std::size_t(p.vertexData), mesh.vertexData.size());
                    EXPECT_EQ(p.indices.size() % 3, 0u);
                    const auto vertexCount = mesh.vertexData[std::size_t(p.vertexData)].positions.size();
                    for (const auto i : p.indices) ASSERT_LT(i, vertexCount);
                }
        } catch (const Vrm::ImportError& e) {
            EXPECT_GT(std::string(e.what()).size(), 10u);
            std::cout << entry.path().filename() << ": " << e.what() << "\n";
        }
    }
    // Keeps the test from passing on a folder with few or no models in it.
    EXPECT_GT(files, 30);
}

} // namespace
} // namespace VrmParseTest
