/*
 * Turns a sprite's pixel rectangle into texture coordinates, or into the whole texture when there
 * is no size to divide by.
 */
#include "Engine/Rendering/Sprite.h"

#include "Engine/Rendering/Texture.h"

namespace Engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}

Vector4 Sprite::UvRect() const {
    if (!texture_ || texture_->Width() <= 0 || texture_->Height() <= 0) return {0, 0, 1, 1};
    float w = static_cast<float>(texture_->Width());
    float h = static_cast<float>(texture_->Height());
    float u0 = rect_.x / w, u1 = (rect_.x + rect_.width) / w;
    float bottom = rect_.y / h, top = (rect_.y + rect_.height) / h;
    // A top-first texture has the picture's bottom at v = 1.
    if (!texture_->BottomUp()) {
        // A rectangle with y 0 and height 64 in a texture 256 high gets bottom 1 and top 0.75, so
        // v falls as the picture rises.
        bottom = 1.0f - bottom;
        top = 1.0f - top;
    }
    return {u0, bottom, u1, top};
}

} // namespace Engine
