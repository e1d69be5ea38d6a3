#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Host {

// How a stage is composed. Rendering, animation and network systems read their switches here.
struct StageOptions {
    std::filesystem::path assetsDir = STAGE_ASSETS_DIR;
    // Empty: <assetsDir>/Scenes/Stage.json.
    std::filesystem::path sceneFile;
    std::uint32_t seed = 1;
    // No window: cameras render into off-screen targets only (the runner, tests).
    bool headlessGraphics = true;
    // The stage shows its own screen picture somewhere (the runner's simulated window). An
    // embedded stage has none: the host composites the handed-over texture itself.
    bool window = false;
    // The device's display; 0 x 0: it follows the first resolution the stage asks for.
    int displayWidth = 0;
    int displayHeight = 0;
    // CA certificates TLS peers are verified against; both empty: the system store.
    std::string caBundleFile;
    std::string caBundlePem;

    std::filesystem::path SceneFile() const {
        return sceneFile.empty() ? assetsDir / "Scenes" / "Stage.json" : sceneFile;
    }
};

} // namespace Host
