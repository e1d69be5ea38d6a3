#pragma once

#include "Engine/Core/Component.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace Engine {
class Material;
}

// Holds the scene's references to materials so that they and their shaders are part of the
// built stage; nothing reads them at run time.
class MaterialReferer : public Engine::Component {
public:
    using Component::Component;
    void Deserialize(const Engine::SceneSettings& settings) override;

    std::vector<std::filesystem::path> referedMaterials;
};
