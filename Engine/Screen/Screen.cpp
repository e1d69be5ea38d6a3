#include "Engine/Screen/Screen.h"

#include "Engine/Core/Runtime.h"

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

void Screen::SetResolution(int width, int height, bool fullScreen) {
    ++requests_;
    fullScreen_ = fullScreen;
    bool fits = width > 0 && height > 0 && width <= display_.width && height <= display_.height;
    size_ = fits ? Resolution{width, height} : display_;
}

void Screen::SetDisplayResolution(int width, int height) {
    display_ = {width > 0 ? width : 1, height > 0 ? height : 1};
    size_ = display_;
}

} // namespace Engine
