#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

#include <memory>

namespace Engine {

class Sprite;

// Shows a sprite in its object's RectTransform (the whole canvas without one), stretched to
// the rectangle, or fitted inside it keeping the sprite's aspect with preserveAspect. Drawn by
// the UiCanvas above it; nothing shows without a sprite.
class UiImage : public Component {
public:
    using Component::Component;

    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
    // Multiplies the picture (as stored, no colour conversion).
    const Vector4& Color() const { return color_; }
    void SetColor(const Vector4& color) { color_ = color; }
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve) { preserveAspect_ = preserve; }

    // Settings: color [r,g,b,a], preserveAspect.
    void Deserialize(const SceneSettings& settings) override;

private:
    std::shared_ptr<Sprite> sprite_;
    Vector4 color_{1.0f};
    bool preserveAspect_ = false;
};

} // namespace Engine
