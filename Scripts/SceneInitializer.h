#pragma once

#include "Engine/Core/Component.h"

// Tells the host that the stage scene is running.
class SceneInitializer : public Engine::Component {
public:
    using Component::Component;
    void Start() override;
};
