#pragma once

#include "Engine/Math/Types.h"

namespace Engine {

// A rectangle by its corner (x, y) and size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

} // namespace Engine
