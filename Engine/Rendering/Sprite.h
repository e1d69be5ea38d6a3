#pragma once

#include "Engine/Rendering/Rect.h"

#include <memory>

namespace Engine {

class Texture;

// A part of a texture shown by UI images. The rectangle is in texture pixels measured from the
// picture's bottom-left corner (as the picture is seen); the pivot is relative to the rectangle
// (0,0 bottom left, 1,1 top right).
class Sprite {
public:
    Sprite(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const Rect& rect,
                                          const Vector2& pivot = Vector2(0.5f)) {
        return std::make_shared<Sprite>(std::move(texture), rect, pivot);
    }

    const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
    const Rect& GetRect() const { return rect_; }
    const Vector2& Pivot() const { return pivot_; }
    // Texture coordinates of the rectangle's bottom-left (xy) and top-right (zw) corners.
    Vector4 UvRect() const;

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
};

} // namespace Engine
