/*
 * Reads typed values and object references out of one component's JSON settings. The Read
 * overloads and ReadAssetPath each hand ReadKey a small conversion, which runs just for a present,
 * non-null value, so otherwise the caller's variable keeps what it held.
 */
#include "Engine/Core/SceneSettings.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

namespace {
// Absent or null keeps the default; a value of the wrong type names its key.
template <class Fn> void ReadKey(const JsonValue& settings, std::string_view key, Fn&& read) {
    auto v = settings.Get(key);
    if (!v || v->IsNull()) return;
    try {
        read(*v);
    } catch (const JsonError& e) {
        // A string stored under "speed" and read as a float gives "speed: expected a number".
        throw JsonError(std::string(key) + ": " + e.what());
    }
}
} // namespace

void SceneSettings::Read(std::string_view key, float& out) const {
    ReadKey(settings_, key, [&](const JsonValue& v) { out = v.AsFloat(); });
}
void SceneSettings::Read(std::string_view key, int& out) const {
    ReadKey(settings_, key, [&](const JsonValue& v) { out = v.AsInt32(); });
}
void SceneSettings::Read(std::string_view key, bool& out) const {
    ReadKey(settings_, key, [&](const JsonValue& v) { out = v.AsBool(); });
}
void SceneSettings::Read(std::string_view key, std::string& out) const {
    ReadKey(settings_, key, [&](const JsonValue& v) { out = v.AsString(); });
}
void SceneSettings::ReadAssetPath(std::string_view key, std::filesystem::path& out) const {
    ReadKey(settings_, key, [&](const JsonValue& v) { out = runtime_.AssetsDir() / v.AsString(); });
}

// Null or a missing key gives nullptr silently, while a name without a match also logs a warning.
// If several objects share the name, the first in Objects() order wins.
SceneObject* SceneSettings::FindObject(std::string_view key) const {
    auto v = settings_.Get(key);
    if (!v || v->IsNull()) return nullptr;
    if (!v->IsString()) throw JsonError(std::string(key) + ": expected an object name");
    std::string name = v->AsString();
    for (SceneObject* o : runtime_.Objects())
        if (o->Name() == name) return o;
    Log::Warning("scene reference " + std::string(key) + " names no object: " + name);
    return nullptr;
}

} // namespace Engine
