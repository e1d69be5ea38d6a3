/*
 * Loads a local picture in a coroutine and puts it on the UI image found in Awake. Both public
 * setters meet in SetImage, which handles hiding, starts the load and applies the aspect without
 * waiting for the texture. The swap happens only once a texture has arrived.
 */
#include "Scripts/Canvas/ImageController.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/RectTransform.h"
#include "Engine/Rendering/Sprite.h"
#include "Engine/Rendering/Texture2D.h"
#include "Engine/Rendering/TextureRequest.h"
#include "Engine/Rendering/UiImage.h"

namespace DorozarIvazCanvas {

void ImageController::Awake() {
    image = Engine::Ref(GetComponent<Engine::UiImage>());
    rectTransform = Engine::Ref(GetComponent<Engine::RectTransform>());
}

void ImageController::SetPortraitImage(const std::string& path) { SetImage(path, portraitAspect); }

void ImageController::SetLandscapeImage(const std::string& path) { SetImage(path, landscapeAspect); }

void ImageController::SetImage(const std::string& path, const Engine::Vector2& aspect) {
    auto* target = image.Get();
    if (!target) return;
    // An empty path only hides the image; the current sprite and texture stay in place.
    if (path.empty()) {
        target->SetEnabled(false);
        return;
    }
    target->SetEnabled(true);
    StartRoutine(SetImageFromPath(path, image));
    if (auto* rect = rectTransform.Get()) rect->SetSizeDelta(aspect);
}

Engine::Routine ImageController::SetImageFromPath(std::string path, Engine::Ref<Engine::UiImage> target) {
    const std::string url = "file://" + path;
    auto request = Engine::TextureRequest::Get(url);
    co_await request;
    std::shared_ptr<Engine::Texture2D> texture = request->Texture();
    // A failed load ends before the swap, so the previous sprite and texture are kept.
    if (!texture) {
        Engine::Log::Error("Failed to load texture url:" + url);
        co_return;
    }
    // The image may have gone during the wait, so the Ref is asked again.
    if (auto* shown = target.Get()) SetSpriteFromTexture2D(std::move(texture), *shown);
}

void ImageController::SetSpriteFromTexture2D(std::shared_ptr<Engine::Texture2D> texture, Engine::UiImage& target) {
    // The sprite and the texture it shows are owned here; replacing them frees the old ones.
    target.SetSprite(nullptr);
    // Comes after the sprite is detached, so the image no longer shows the texture being
    // destroyed.
    if (imageTexture) imageTexture->Destroy();
    auto sprite = Engine::Sprite::Create(
        texture, Engine::Rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())},
        Engine::Vector2(0, 0));
    target.SetSprite(std::move(sprite));
    imageTexture = std::move(texture);
}

} // namespace DorozarIvazCanvas
