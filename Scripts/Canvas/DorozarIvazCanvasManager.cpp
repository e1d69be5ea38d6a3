/*
 * Relays two messages, each carrying a path, to the controller that the scene settings refer to.
 * The path is passed on unchanged, and the message name alone decides between the portrait and
 * landscape setter. While the reference is empty, a message has no effect.
 */
#include "Scripts/Canvas/DorozarIvazCanvasManager.h"

#include "Engine/Core/MessageTable.h"
#include "Engine/Core/SceneSettings.h"
#include "Scripts/Canvas/ImageController.h"

namespace DorozarIvazCanvas {

const Engine::MessageTable* DorozarIvazCanvasManager::Messages() const {
    using M = DorozarIvazCanvasManager;
    // Built on the first call and shared by all instances, so the returned pointer stays valid
    // between calls.
    static const Engine::MessageTable table{
        Engine::MessageTable::Method("SetPortraitBackgroundImage", &M::SetPortraitBackgroundImage),
        Engine::MessageTable::Method("SetLandscapeBackgroundImage", &M::SetLandscapeBackgroundImage),
    };
    return &table;
}

void DorozarIvazCanvasManager::Deserialize(const Engine::SceneSettings& settings) {
    settings.Reference("backgroundImageController", backgroundImageController);
}

void DorozarIvazCanvasManager::SetPortraitBackgroundImage(const std::string& path) {
    if (auto* controller = backgroundImageController.Get()) controller->SetPortraitImage(path);
}

void DorozarIvazCanvasManager::SetLandscapeBackgroundImage(const std::string& path) {
    if (auto* controller = backgroundImageController.Get()) controller->SetLandscapeImage(path);
}

} // namespace DorozarIvazCanvas
