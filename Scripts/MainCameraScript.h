#pragma once

#include "Engine/Core/Component.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {
class Camera;
class RenderTexture;
} // namespace Engine

// Turns the stage camera's picture into something the host can composite: fixes the screen
// resolution, renders into an off-screen texture of that size, hands the texture's native
// handle to the host after every rendered frame, and draws it onto the engine's screen.
class MainCameraScript : public Engine::Component {
public:
    using Component::Component;

    void InitScreenResolution(const std::string& json);
    void InitScreenResolution(std::int32_t width, std::int32_t height);
    void EnableFullscreen();
    void DisableFullscreen();
    void LockScreenOrientationPortrait();
    void LockScreenOrientationLandscape(const std::string& isRightsideDown);
    void UnlockScreenOrientation();

    void Update() override;
    void OnPostRender() override;
    void OnGUI(const Engine::GuiEvent& event) override;
    const Engine::MessageTable* Messages() const override;

    const std::shared_ptr<Engine::RenderTexture>& RenderTarget() const { return renderTexture; }

private:
    bool ResolutionSet() const { return screenWidth != 0 || screenHeight != 0; }
    // The engine's screen and the display both have the requested size: frames go to the host.
    bool ScreenMatches() const;
    void MakeTarget();

    bool isFullScreenInitialized = false;
    bool lastIsFullScreen = true;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    std::shared_ptr<Engine::RenderTexture> renderTexture;
};
