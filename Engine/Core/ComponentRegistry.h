/*
 * Maps a class name to a function that adds that component to a given object and returns a
 * reference to it. SceneBuilder looks names up here while it builds a scene.
 */
#pragma once

#include "Engine/Core/SceneObject.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Makes components by class name for the scene loader and resource templates.
class ComponentRegistry {
public:
    using Factory = std::function<Component&(SceneObject&)>;

    template <class T> void Register(std::string name) {
        factories_[std::move(name)] = [](SceneObject& o) -> Component& { return o.template AddComponent<T>(); };
    }
    void Register(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

    // Null for an unknown name. The pointer leads into the map, whose nodes stay put when other
    // names are added; registering the same name again replaces the factory behind it.
    const Factory* Find(std::string_view name) const {
        auto it = factories_.find(std::string(name));
        return it == factories_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Factory> factories_;
};

} // namespace Engine
