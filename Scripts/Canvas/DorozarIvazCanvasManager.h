#pragma once

#include "Engine/Core/Component.h"

#include <string>

namespace DorozarIvazCanvas {

class ImageController;

// Receives the background messages and hands them to the background's image controller.
class DorozarIvazCanvasManager : public Engine::Component {
public:
    using Component::Component;

    void SetPortraitBackgroundImage(const std::string& path);
    void SetLandscapeBackgroundImage(const std::string& path);

    void Deserialize(const Engine::SceneSettings& settings) override;
    const Engine::MessageTable* Messages() const override;

private:
    Engine::Ref<ImageController> backgroundImageController;
};

} // namespace DorozarIvazCanvas
