#pragma once

#include <cstdint>
#include <filesystem>

namespace Host {

// How a stage is composed. Rendering, animation and network systems read their switches here.
struct StageOptions {
    std::filesystem::path assetsDir = STAGE_ASSETS_DIR;
    // Empty: <assetsDir>/Scenes/Stage.json.
    std::filesystem::path sceneFile;
    std::uint32_t seed = 1;
    // No window: cameras render into off-screen targets only (the runner, tests).
    bool headlessGraphics = true;

    std::filesystem::path SceneFile() const {
        return sceneFile.empty() ? assetsDir / "Scenes" / "Stage.json" : sceneFile;
    }
};

} // namespace Host
