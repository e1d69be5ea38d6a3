/*
 * Runs the .vrm files under the fixture folder through the importer one after another, on a single
 * runtime and device. A parse failure arrives as an exception from Start, a build failure through
 * the Answer; both need a message of more than ten characters. Files that load are also drawn
 * before they are disposed of.
 */
#include "ImportFixture.h"

#include "Vrm/Parse/ImportError.h"

#include <iostream>

namespace VrmImportTests {
namespace {

class FixtureSweep : public ImportTest {};

// Every real file either loads or fails with a message saying why; none crashes, hangs (the
// frame limit) or leaves GL objects behind.
TEST_F(FixtureSweep, EveryExternalFileLoadsOrFailsClearly) {
    if (!std::filesystem::exists(FixtureDir)) GTEST_SKIP() << "fixtures not found: " << FixtureDir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FixtureDir))
        if (entry.is_regular_file() && entry.path().extension() == ".vrm") files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the printed report comparable between
    // runs.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    RunFrames(1);
    const std::size_t baseline = device->LiveObjects();
    int loaded = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::string outcome;
        {
            Answer answer;
            std::unique_ptr<Vrm::ImporterContext> context;
            try {
                context = Start(ReadFile(file), answer);
            } catch (const Vrm::ImportError& e) {
                outcome = std::string("parse failed: ") + e.what();
                EXPECT_GT(std::string(e.what()).size(), 10u);
            }
            // Still null when parsing threw, as the assignment never took place.
            if (context) {
                // A timeout ends the whole test, so the files after this one are not tried.
                ASSERT_TRUE(RunUntilAnswered(answer)) << "no answer in time";
                EXPECT_EQ(answer.loaded + answer.failed, 1);
                if (answer.loaded) {
                    ++loaded;
                    ASSERT_NE(context->Root(), nullptr);
                    context->ShowMeshes();
                    RunFrames(2); // drawn at least once
                    outcome = "loaded";
                } else {
                    outcome = "build failed: " + answer.Message();
                    EXPECT_GT(answer.Message().size(), 10u);
                }
                context->Dispose();
                EXPECT_EQ(device->LiveObjects(), baseline) << device->LiveObjectsReport();
            }
        }
        // Dispose only requests the destruction of the objects; they go at the end of a frame.
        RunFrames(1);
        EXPECT_TRUE(runtime->Objects().empty());
        std::cout << "  " << file.filename().string() << ": " << outcome << "\n";
    }
    // Without this, a sweep in which each file failed with a clear message would pass.
    EXPECT_GT(loaded, 0);
}

} // namespace
} // namespace VrmImportTests
