#include "Engine/Core/SceneSettings.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

void SceneSettings::Read(std::string_view key, float& out) const {
    if (auto v = settings_.Get(key)) out = v->AsFloat();
}
void SceneSettings::Read(std::string_view key, int& out) const {
    if (auto v = settings_.Get(key)) out = v->AsInt32();
}
void SceneSettings::Read(std::string_view key, bool& out) const {
    if (auto v = settings_.Get(key)) out = v->AsBool();
}
void SceneSettings::Read(std::string_view key, std::string& out) const {
    if (auto v = settings_.Get(key)) out = v->AsString();
}
void SceneSettings::ReadAssetPath(std::string_view key, std::filesystem::path& out) const {
    if (auto v = settings_.Get(key)) out = runtime_.AssetsDir() / v->AsString();
}

SceneObject* SceneSettings::FindObject(std::string_view key) const {
    auto v = settings_.Get(key);
    if (!v || v->IsNull()) return nullptr;
    std::string name = v->AsString();
    for (SceneObject* o : runtime_.Objects())
        if (o->Name() == name) return o;
    Log::Warning("scene reference " + std::string(key) + " names no object: " + name);
    return nullptr;
}

} // namespace Engine
