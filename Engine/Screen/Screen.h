#pragma once

#include <string_view>

namespace Engine {

class Runtime;

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
std::string_view ToString(ScreenOrientation orientation);

struct Resolution {
    int width = 0;
    int height = 0;
    bool operator==(const Resolution&) const = default;
};

// The runtime's screen: the size the stage renders its screen picture at, full-screen mode,
// orientation and auto-rotation, and the display it is shown on. The host states the display
// (its device's size); until it does, the display follows the first resolution asked for, so a
// host that never states one is not locked out. A resolution the display cannot show leaves
// the screen at the display's size. Changes apply at once.
class Screen {
public:
    // The largest side a display that follows a request may have: a request beyond it leaves
    // the display as it was, so no host message can make the stage allocate without bound.
    static constexpr int MaxFollowedSide = 4096;

    static Screen& Of(Runtime& runtime);

    int Width() const { return size_.width; }
    int Height() const { return size_.height; }
    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }
    // A size within the display is taken as asked; a larger or empty one gives the display's size.
    void SetResolution(int width, int height, bool fullScreen);
    // Requests made so far (a stage that keeps asking for a size shows here).
    int ResolutionRequests() const { return requests_; }
    // Whether the display, as it is now, can show that size.
    bool CanShow(int width, int height) const;

    // The display's current resolution: the stated one, turned to the locked orientation.
    Resolution CurrentResolution() const { return display_; }
    // The host's display (a device, a rotated device, another monitor): when that changes the
    // display, the screen takes its size.
    void SetDisplayResolution(int width, int height);
    // Whether a display was stated or followed a request.
    bool DisplayKnown() const { return displayKnown_; }

    ScreenOrientation Orientation() const { return orientation_; }
    // A portrait or landscape lock turns the display as a phone's screen turns.
    void SetOrientation(ScreenOrientation orientation);
    // Which orientations AutoRotation may turn to.
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;

    // Whether the stage has a window of its own to show its screen picture in. Without one the
    // screen pass (cameras without a target, overlays, the GUI) draws nothing.
    bool HasWindow() const { return hasWindow_; }
    void SetHasWindow(bool hasWindow) { hasWindow_ = hasWindow; }

private:
    void ApplyDisplay();

    Resolution stated_{720, 1280};
    Resolution display_{720, 1280};
    Resolution size_{720, 1280};
    bool displayKnown_ = false;
    bool orientationLocked_ = false;
    bool fullScreen_ = false;
    bool hasWindow_ = true;
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    int requests_ = 0;
};

} // namespace Engine
