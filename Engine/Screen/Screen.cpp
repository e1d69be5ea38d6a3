/*
 * Keeps three sizes in step: the display as stated, that display turned to the orientation lock,
 * and the screen size in use. Stating a display or locking an orientation goes through
 * ApplyDisplay, which derives the other two; SetResolution then chooses a size within the result.
 */
#include "Engine/Screen/Screen.h"

#include "Engine/Core/Runtime.h"

#include <utility>

namespace Engine {

std::string_view ToString(ScreenOrientation orientation) {
    switch (orientation) {
    case ScreenOrientation::Portrait: return "Portrait";
    case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
    case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
    case ScreenOrientation::LandscapeRight: return "LandscapeRight";
    case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    return "Portrait";
}

Screen& Screen::Of(Runtime& runtime) { return runtime.Service<Screen>(); }

bool Screen::CanShow(int width, int height) const {
    return width > 0 && height > 0 && width <= display_.width && height <= display_.height;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    ++requests_;
    // Must run before the CanShow test below: a first request for 1920x1080 becomes the display
    // and is granted, while the default 720x1280 would refuse it.
    if (!displayKnown_ && width > 0 && height > 0 && width <= MaxFollowedSide && height <= MaxFollowedSide) {
        displayKnown_ = true;
        stated_ = {width, height};
        ApplyDisplay();
    }
    fullScreen_ = fullScreen;
    size_ = CanShow(width, height) ? Resolution{width, height} : display_;
}

void Screen::SetDisplayResolution(int width, int height) {
    displayKnown_ = true;
    // Sides below 1 become 1, so the display is never empty.
    stated_ = {width > 0 ? width : 1, height > 0 ? height : 1};
    ApplyDisplay();
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    orientation_ = orientation;
    orientationLocked_ = true;
    ApplyDisplay();
}

void Screen::ApplyDisplay() {
    // Starts from the stated size each time, so turns don't add up: 720x1280 locked to landscape
    // gives 1280x720, and AutoRotation brings 720x1280 back.
    Resolution display = stated_;
    if (orientationLocked_) {
        const bool landscape =
            orientation_ == ScreenOrientation::LandscapeLeft || orientation_ == ScreenOrientation::LandscapeRight;
        const bool portrait =
            orientation_ == ScreenOrientation::Portrait || orientation_ == ScreenOrientation::PortraitUpsideDown;
        if ((landscape && display.height > display.width) || (portrait && display.width > display.height))
            std::swap(display.width, display.height);
    }
    // Only a change moves the screen: a display stated again as it is keeps the size asked for.
    if (display == display_) return;
    display_ = display;
    size_ = display_;
}

} // namespace Engine
