#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"
#include "Engine/Math/Types.h"

#include <memory>
#include <string>

namespace Engine {
class RectTransform;
class Texture2D;
class UiImage;
} // namespace Engine

namespace DorozarIvazCanvas {

// Shows a picture from local storage on the background UI image, sized to a portrait or
// landscape aspect. A new picture of either aspect replaces the previous one.
class ImageController : public Engine::Component {
public:
    inline static const Engine::Vector2 portraitAspect{9, 16};
    inline static const Engine::Vector2 landscapeAspect{16, 9};

    using Component::Component;

    void SetPortraitImage(const std::string& path);
    void SetLandscapeImage(const std::string& path);

    void Awake() override;

private:
    void SetImage(const std::string& path, const Engine::Vector2& aspect);
    Engine::Routine SetImageFromPath(std::string path, Engine::Ref<Engine::UiImage> image);
    void SetSpriteFromTexture2D(std::shared_ptr<Engine::Texture2D> texture, Engine::UiImage& image);

    Engine::Ref<Engine::UiImage> image;
    Engine::Ref<Engine::RectTransform> rectTransform;
    std::shared_ptr<Engine::Texture2D> imageTexture;
};

} // namespace DorozarIvazCanvas
