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
// orientation and auto-rotation, and the display it is shown on. The display is simulated
// (the runner sets it): a resolution the display cannot show leaves the screen at the
// display's size. Changes apply at once.
class Screen {
public:
    static Screen& Of(Runtime& runtime);

    int Width() const { return size_.width; }
    int Height() const { return size_.height; }
    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }
    // A size within the display is taken as asked; a larger or empty one gives the display's size.
    void SetResolution(int width, int height, bool fullScreen);
    // Requests made so far (a stage that keeps asking for a size shows here).
    int ResolutionRequests() const { return requests_; }

    // The display's current resolution.
    Resolution CurrentResolution() const { return display_; }
    // A new display (rotated device, other monitor): the screen takes its size.
    void SetDisplayResolution(int width, int height);

    ScreenOrientation Orientation() const { return orientation_; }
    void SetOrientation(ScreenOrientation orientation) { orientation_ = orientation; }
    // Which orientations AutoRotation may turn to.
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;

private:
    Resolution display_{720, 1280};
    Resolution size_{720, 1280};
    bool fullScreen_ = false;
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    int requests_ = 0;
};

} // namespace Engine
