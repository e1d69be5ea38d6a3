// Scene files and resource templates:
// { "objects": [ { "name": "Avatar", "parent": "Stage", "active": true, "persistent": false,
//                  "position": [x,y,z], "rotation": [x,y,z,w], "scale": [x,y,z],
//                  "components": [ { "type": "AvatarLoader", "enabled": true, "settings": { ... } } ] } ] }
// Objects are made first, then every component's settings are applied (so references by object
// name resolve to any object of the file), then every component is awoken in file order.
#pragma once

#include "Engine/Core/Ref.h"

#include <filesystem>
#include <vector>

namespace Engine {

class Component;
class JsonValue;
class Runtime;
class SceneObject;

namespace Detail {

// Builds the objects of one scene document into a runtime. Awakening is the runtime's part.
class SceneBuilder {
public:
    explicit SceneBuilder(Runtime& runtime) : runtime_(runtime) {}

    // The document of a scene file; JsonError names the file.
    static JsonValue ReadFile(const std::filesystem::path& path);

    // The file's objects in file order. Throws JsonError; Made() then lists what to clean up.
    std::vector<SceneObject*> Build(const JsonValue& document);
    const std::vector<Ref<SceneObject>>& Made() const { return made_; }

private:
    struct Pending;
    void AddObjectParts(const JsonValue& desc, SceneObject& o, std::vector<Pending>& pending);

    Runtime& runtime_;
    std::vector<Ref<SceneObject>> made_; // for the clean-up of a file that fails half-way
};

} // namespace Detail
} // namespace Engine
