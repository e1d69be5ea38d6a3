#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Json/JsonValue.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Runtime;
class SceneObject;

// The settings of one component in a scene file. Absent keys leave fields at their defaults;
// references name a scene object and resolve to it or to its component of the wanted type.
class SceneSettings {
public:
    SceneSettings(JsonValue settings, Runtime& runtime) : settings_(std::move(settings)), runtime_(runtime) {}

    bool Has(std::string_view key) const { return settings_.Get(key).has_value(); }
    std::optional<JsonValue> Get(std::string_view key) const { return settings_.Get(key); }

    void Read(std::string_view key, float& out) const;
    void Read(std::string_view key, int& out) const;
    void Read(std::string_view key, bool& out) const;
    void Read(std::string_view key, std::string& out) const;
    // A path relative to the assets folder.
    void ReadAssetPath(std::string_view key, std::filesystem::path& out) const;

    SceneObject* FindObject(std::string_view key) const;
    template <class T> void Reference(std::string_view key, Ref<T>& out) const;

private:
    JsonValue settings_;
    Runtime& runtime_;
};

} // namespace Engine

#include "Engine/Core/SceneObject.h"

template <class T> void Engine::SceneSettings::Reference(std::string_view key, Ref<T>& out) const {
    SceneObject* object = FindObject(key);
    if (!object) return;
    if constexpr (std::is_same_v<T, SceneObject>) out = Ref<T>(object);
    else out = Ref<T>(object->GetComponent<T>());
}
