#pragma once

#include "Vrm/ImporterContext.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VrmImportTests {

inline const std::filesystem::path FixtureDir = "../shared/fixtures/vrm/external";
inline const std::filesystem::path GodettePath = FixtureDir / "Godette_vrm_v4.vrm";
inline const std::filesystem::path SampleAvatarPath =
    std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatar.vrm";

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

// What one LoadAsync answered, counted so a second answer shows.
struct Answer {
    int loaded = 0;
    int failed = 0;
    std::exception_ptr error;
    std::string Message() const;
};

// A headless device for the suite; per test a runtime with the render system. Each test ends
// with no GL object alive.
class ImportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Parses and starts the build; the answer lands in `answer`. Parse failures are thrown.
    std::unique_ptr<Vrm::ImporterContext> Start(const std::vector<std::uint8_t>& bytes, Answer& answer);
    // Runs frames until `answer` has one; false when the time limit for a wait passed first.
    bool RunUntilAnswered(const Answer& answer);
    void RunFrames(int frames);
    // Start + RunUntilAnswered; fails the test unless the file loaded.
    std::unique_ptr<Vrm::ImporterContext> Load(const std::filesystem::path& path);

    static std::unique_ptr<Engine::GraphicsDevice> device;
    std::unique_ptr<Engine::LogCapture> log;
    std::unique_ptr<Engine::Runtime> runtime;
};

} // namespace VrmImportTests
