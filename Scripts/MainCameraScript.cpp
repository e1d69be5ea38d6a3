#include "Scripts/MainCameraScript.h"

#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Gui/Gui.h"
#include "Engine/Json/JsonMapper.h"
#include "Engine/Platform/GraphicsDevice.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/HostBridge.h"
#include "Scripts/SerializableData/SerializableScreenResolution.h"

const Engine::MessageTable* MainCameraScript::Messages() const {
    using M = MainCameraScript;
    static const Engine::MessageTable table{
        Engine::MessageTable::Method<M>("InitScreenResolution", &M::InitScreenResolution),
        Engine::MessageTable::Method("EnableFullscreen", &M::EnableFullscreen),
        Engine::MessageTable::Method("DisableFullscreen", &M::DisableFullscreen),
        Engine::MessageTable::Method("LockScreenOrientationPortrait", &M::LockScreenOrientationPortrait),
        Engine::MessageTable::Method("LockScreenOrientationLandscape", &M::LockScreenOrientationLandscape),
        Engine::MessageTable::Method("UnlockScreenOrientation", &M::UnlockScreenOrientation),
    };
    return &table;
}

void MainCameraScript::InitScreenResolution(const std::string& json) {
    auto resolution = Engine::JsonMapper::FromJson<SerializableData::SerializableScreenResolution>(json);
    InitScreenResolution(resolution.width, resolution.height);
}

void MainCameraScript::InitScreenResolution(std::int32_t width, std::int32_t height) {
    screenWidth = width;
    screenHeight = height;
    Engine::Screen::Of(GetRuntime()).SetResolution(width, height, false);

    // The texture this one replaces is released here rather than left to the host.
    if (renderTexture) renderTexture->Release();
    renderTexture = std::make_shared<Engine::RenderTexture>(width, height, 24);
    renderTexture->Create();
    renderTexture->SetAnisoLevel(0);
    renderTexture->SetFilterMode(Engine::FilterMode::Point);
    if (auto* camera = GetComponent<Engine::Camera>()) camera->SetTargetTexture(renderTexture);
}

void MainCameraScript::Update() {
    if (!ResolutionSet()) return;
    auto& screen = Engine::Screen::Of(GetRuntime());
    const Engine::Resolution display = screen.CurrentResolution();
    if (screen.Width() != screenWidth || screen.Height() != screenHeight || display.width != screenWidth ||
        display.height != screenHeight)
        screen.SetResolution(screenWidth, screenHeight, screen.FullScreen());

    if (!isFullScreenInitialized || screen.FullScreen() != lastIsFullScreen) {
        isFullScreenInitialized = true;
        lastIsFullScreen = screen.FullScreen();
        HostBridge::onChangedFullscreen(lastIsFullScreen);
    }
}

void MainCameraScript::OnPostRender() {
    if (!ResolutionSet() || !renderTexture) return;
    auto& screen = Engine::Screen::Of(GetRuntime());
    const Engine::Resolution display = screen.CurrentResolution();
    if (screen.Width() != screenWidth || screen.Height() != screenHeight || display.width != screenWidth ||
        display.height != screenHeight)
        return;
    // The host may have changed GL state during the call, also when the call then threw.
    struct DiscardStateOnExit {
        ~DiscardStateOnExit() {
            if (auto* device = Engine::GraphicsDevice::Current()) device->DiscardCachedState();
        }
    } discard;
    HostBridge::onUpdateFrame(screenWidth, screenHeight, static_cast<std::int32_t>(renderTexture->NativeHandle()));
}

void MainCameraScript::OnGUI(const Engine::GuiEvent& event) {
    if (event.type != Engine::GuiEventType::Repaint || !renderTexture) return;
    Engine::Gui::DrawTexture(Engine::Rect{0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)},
                             *renderTexture);
}

void MainCameraScript::EnableFullscreen() { Engine::Screen::Of(GetRuntime()).SetFullScreen(true); }

void MainCameraScript::DisableFullscreen() { Engine::Screen::Of(GetRuntime()).SetFullScreen(false); }

void MainCameraScript::LockScreenOrientationPortrait() {
    auto& screen = Engine::Screen::Of(GetRuntime());
    screen.SetOrientation(Engine::ScreenOrientation::Portrait);
    screen.autorotateToPortrait = true;
    screen.autorotateToLandscapeLeft = false;
    screen.autorotateToLandscapeRight = false;
}

void MainCameraScript::LockScreenOrientationLandscape(const std::string& isRightsideDown) {
    auto& screen = Engine::Screen::Of(GetRuntime());
    screen.SetOrientation(isRightsideDown == "true" ? Engine::ScreenOrientation::LandscapeRight
                                                    : Engine::ScreenOrientation::LandscapeLeft);
    screen.autorotateToPortrait = false;
    screen.autorotateToLandscapeLeft = true;
    screen.autorotateToLandscapeRight = true;
}

void MainCameraScript::UnlockScreenOrientation() {
    auto& screen = Engine::Screen::Of(GetRuntime());
    screen.autorotateToPortrait = true;
    screen.autorotateToLandscapeLeft = true;
    screen.autorotateToLandscapeRight = true;
    screen.SetOrientation(Engine::ScreenOrientation::AutoRotation);
}
