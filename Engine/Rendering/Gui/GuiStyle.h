#pragma once

#include "Engine/Math/Types.h"

namespace Engine {

// Text style of GUI labels. A font size of 0 means the default (13 pixels).
struct GuiStyle {
    int fontSize = 0;
    Vector4 textColor{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Engine
