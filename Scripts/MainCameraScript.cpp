/*
 * Keeps the engine's screen at the size the host asked for and passes each finished frame to the
 * host as a native texture handle. InitScreenResolution stores the size and drops the old target.
 * Update then repeats the request while the sizes differ, makes a missing target once they agree,
 * and switches the camera on or off to match. OnPostRender hands the frame over, and OnGUI draws
 * the same texture onto the screen. These steps share screenWidth, screenHeight and renderTexture,
 * and Update does nothing until a size is set.
 */
#include "Scripts/MainCameraScript.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Json/JsonMapper.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Gui/Gui.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/HostBridge.h"
#include "Scripts/SerializableData/SerializableScreenResolution.h"

#include <string>

const Engine::MessageTable* MainCameraScript::Messages() const {
    using M = MainCameraScript;
    // Built on the first call and shared by every instance, since the entries are member pointers
    // and not bound to an object. The first entry names M explicitly because InitScreenResolution
    // is overloaded, so its address alone has no single type to deduce from.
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
    // Stored before the display is checked, so that Update can keep asking for this size after an
    // early return below.
    screenWidth = width;
    screenHeight = height;
    auto& screen = Engine::Screen::Of(GetRuntime());
    screen.SetResolution(width, height, false);

    // The texture this one replaces is released here rather than left to the host.
    if (renderTexture) renderTexture->Release();
    // A null pointer is what makes OnPostRender and OnGUI skip their work and Update build a new
    // target. The camera is detached as well, so it does not keep drawing into the released
    // texture.
    renderTexture.reset();
    if (auto* camera = GetComponent<Engine::Camera>()) camera->SetTargetTexture(nullptr);
    // No frame is handed over at a size the display cannot show, so nothing of that size is
    // allocated: the target is made once the display can show it (after a rotation, say).
    if (!screen.CanShow(width, height)) {
        const Engine::Resolution display = screen.CurrentResolution();
        Engine::Log::Warning("InitScreenResolution: the display (" + std::to_string(display.width) + "x" +
                             std::to_string(display.height) + ") cannot show " + std::to_string(width) + "x" +
                             std::to_string(height) + "; no frame is handed over until it can");
        return;
    }
    MakeTarget();
}

void MainCameraScript::MakeTarget() {
    renderTexture = std::make_shared<Engine::RenderTexture>(screenWidth, screenHeight, 24);
    renderTexture->Create();
    renderTexture->SetAnisoLevel(0);
    // OnGUI draws the texture at its own pixel size, so texels need no blending.
    renderTexture->SetFilterMode(Engine::FilterMode::Point);
    if (auto* camera = GetComponent<Engine::Camera>()) camera->SetTargetTexture(renderTexture);
}

bool MainCameraScript::ScreenMatches() const {
    auto& screen = Engine::Screen::Of(GetRuntime());
    const Engine::Resolution display = screen.CurrentResolution();
    // With 1080x1920 requested and the display still at 1920x1080, this is false even if the
    // engine's screen already reports 1080x1920.
    return screen.Width() == screenWidth && screen.Height() == screenHeight && display.width == screenWidth &&
           display.height == screenHeight;
}

void MainCameraScript::Update() {
    if (!ResolutionSet()) return;
    auto& screen = Engine::Screen::Of(GetRuntime());
    // Passes the current full-screen flag along, so that repeating the size request does not undo
    // EnableFullscreen.
    if (!ScreenMatches()) screen.SetResolution(screenWidth, screenHeight, screen.FullScreen());

    // The first pass reports the state whatever lastIsFullScreen started as; later passes report
    // changes only.
    if (!isFullScreenInitialized || screen.FullScreen() != lastIsFullScreen) {
        isFullScreenInitialized = true;
        lastIsFullScreen = screen.FullScreen();
        HostBridge::onChangedFullscreen(lastIsFullScreen);
    }

    // The camera draws only frames the host is handed: a picture no one gets costs a whole frame.
    const bool handedOver = ScreenMatches();
    // The sizes were compared again after the request above, which may have changed them. The
    // target is missing here when InitScreenResolution returned early, and it is made before the
    // camera is enabled so that the camera has it to draw into.
    if (handedOver && !renderTexture) MakeTarget();
    if (auto* camera = GetComponent<Engine::Camera>()) camera->SetEnabled(handedOver);
}

void MainCameraScript::OnPostRender() {
    if (!ResolutionSet() || !renderTexture || !ScreenMatches()) return;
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
    // Only the exact text "true" selects LandscapeRight; "True" or an empty string gives
    // LandscapeLeft.
    screen.SetOrientation(isRightsideDown == "true" ? Engine::ScreenOrientation::LandscapeRight
                                                    : Engine::ScreenOrientation::LandscapeLeft);
    screen.autorotateToPortrait = false;
    screen.autorotateToLandscapeLeft = true;
    screen.autorotateToLandscapeRight = true;
}

void MainCameraScript::UnlockScreenOrientation() {
    auto& screen = Engine::Screen::Of(GetRuntime());
    // The directions are allowed before auto-rotation is switched on, so it does not start with
    // those a lock had ruled out.
    screen.autorotateToPortrait = true;
    screen.autorotateToLandscapeLeft = true;
    screen.autorotateToLandscapeRight = true;
    screen.SetOrientation(Engine::ScreenOrientation::AutoRotation);
}
