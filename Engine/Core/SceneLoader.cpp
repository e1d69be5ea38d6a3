// Scene files and resource templates:
// { "objects": [ { "name": "Avatar", "parent": "Stage", "active": true, "persistent": false,
//                  "position": [x,y,z], "rotation": [x,y,z,w], "scale": [x,y,z],
//                  "components": [ { "type": "AvatarLoader", "enabled": true, "settings": { ... } } ] } ] }
// Objects are made first, then every component's settings are applied (so references by object
// name resolve to any object of the file), then every component is awoken in file order.
#include "Engine/Core/Component.h"
#include "Engine/Core/FileAccess.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Json/JsonValue.h"

namespace Engine {

namespace {

// Parse sees only the text, so the path is added here. Reading stays outside the try, and its own
// errors pass through unchanged.
JsonValue ReadJsonFile(const std::filesystem::path& path) {
    const std::string text = ReadFileText(path);
    try {
        return JsonValue::Parse(text);
    } catch (const JsonError& e) {
        throw JsonError(path.string() + ": " + e.what());
    }
}

Vector3 ReadVector3(const JsonValue& v) {
    if (!v.IsArray() || v.Size() != 3) throw JsonError("expected [x, y, z]");
    return {v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat()};
}

} // namespace

// Turns one parsed file into objects for Instantiate. The list made is a member and not a local of
// Build, so that it is still there after Build has thrown and Instantiate can remove the objects.
struct SceneBuilder {
    Runtime& runtime;
    std::vector<Ref<SceneObject>> made; // for the clean-up of a file that fails half-way

    // Works in three passes: objects with their components, then parents and flags, then settings.
    // A JsonError in the first two ends the whole load, whereas settings that fail with an
    // exception cost a log line and the component stays.
    std::vector<SceneObject*> Build(const JsonValue& document) {
        auto objects = document.Get("objects");
        if (!objects || !objects->IsArray()) throw JsonError("scene file has no \"objects\" array");

        std::vector<SceneObject*> objectsMade;
        std::vector<Pending> pending;
        for (std::size_t i = 0; i < objects->Size(); ++i) {
            JsonValue desc = objects->At(i);
            SceneObject& o = runtime.CreateObject("Object");
            // Recorded before its parts are added, so an object that fails in AddObjectParts is
            // cleaned up as well.
            made.emplace_back(o);
            objectsMade.push_back(&o);
            try {
                AddObjectParts(desc, o, pending);
            } catch (const JsonError& e) {
                // The index counts from zero: a bad scale in the third entry, named Lamp, gives
                // "object 2 (Lamp): expected [x, y, z]". An entry without a name shows as Object.
                throw JsonError("object " + std::to_string(i) + " (" + o.Name() + "): " + e.what());
            }
        }
        // Parents and activity after all objects exist, so a parent may come later in the file.
        for (std::size_t i = 0; i < objects->Size(); ++i) {
            JsonValue desc = objects->At(i);
            if (auto parent = desc.Get("parent"); parent && !parent->IsNull()) {
                std::string name = parent->AsString();
                SceneObject* p = nullptr;
                // The first match in file order wins when names repeat, and objects already in the
                // scene are not considered.
                for (SceneObject* candidate : objectsMade)
                    if (!p && candidate->Name() == name) p = candidate;
                if (!p) throw JsonError("parent " + name + " of " + objectsMade[i]->Name() + " is not in the file");
                objectsMade[i]->GetTransform().SetParent(&p->GetTransform());
            }
            // No component of the file is awake yet, so this runs no OnEnable or OnDisable on
            // them; Awaken looks at the resulting state later.
            if (auto a = desc.Get("active")) objectsMade[i]->SetActive(a->AsBool());
            if (auto persistent = desc.Get("persistent"); persistent && persistent->AsBool())
                objectsMade[i]->DontDestroyOnLoad();
        }
        for (auto& p : pending) {
            try {
                p.component->Deserialize(SceneSettings(p.settings, runtime));
            } catch (const std::exception& e) {
                Log::Error("scene: settings of a component on " + p.component->Owner().Name() + ": " + e.what());
            }
        }
        return objectsMade;
    }

private:
    // Holds settings back until every object of the file exists. The component pointer is
    // borrowed; its object owns it.
    struct Pending {
        Component* component;
        JsonValue settings;
    };

    void AddObjectParts(const JsonValue& desc, SceneObject& o, std::vector<Pending>& pending) {
        // Set first, so that errors and log lines from the steps below can show the name.
        if (auto name = desc.Get("name")) o.SetName(name->AsString());
        if (auto p = desc.Get("position")) o.GetTransform().SetLocalPosition(ReadVector3(*p));
        if (auto r = desc.Get("rotation")) {
            if (!r->IsArray() || r->Size() != 4) throw JsonError("rotation must be [x, y, z, w]");
            o.GetTransform().SetLocalRotation(
                Quat(r->At(0).AsFloat(), r->At(1).AsFloat(), r->At(2).AsFloat(), r->At(3).AsFloat()));
        }
        if (auto s = desc.Get("scale")) o.GetTransform().SetLocalScale(ReadVector3(*s));
        if (auto components = desc.Get("components")) {
            for (std::size_t k = 0; k < components->Size(); ++k) {
                JsonValue cd = components->At(k);
                std::string type = cd.Get("type") ? cd.Get("type")->AsString() : "";
                const ComponentRegistry::Factory* factory = runtime.Registry().Find(type);
                // An unknown type loses only this component; the object and its other components
                // are still made.
                if (!factory) {
                    Log::Error("scene: unknown component type " + type + " on " + o.Name());
                    continue;
                }
                Component& c = (*factory)(o);
                // Awake is still held back by deferAwake_, so it will find the enabled flag and
                // the settings in place.
                if (auto e = cd.Get("enabled")) c.SetEnabled(e->AsBool());
                // Without settings an empty object is queued, so Deserialize runs for this
                // component too.
                pending.push_back({&c, cd.Get("settings").value_or(JsonValue::MakeObject())});
            }
        }
    }
};

std::vector<SceneObject*> Runtime::Instantiate(const JsonValue& document) {
    ++deferAwake_;
    std::vector<SceneObject*> made;
    SceneBuilder builder{*this, {}};
    try {
        made = builder.Build(document);
    } catch (...) {
        --deferAwake_;
        // These components are about to be freed, so none may be left over for a later load to
        // wake.
        deferred_.clear();
        // Nothing of a broken file stays behind; its components never woke, so no OnDestroy runs.
        for (auto& ref : builder.made)
            if (SceneObject* o = ref.GetEvenIfDestroyRequested()) DestroyNow(*o);
        throw;
    }
    --deferAwake_;
    auto toAwake = std::move(deferred_);
    deferred_.clear();
    // A component that an earlier Awake destroyed gives null and is passed over.
    for (auto& ref : toAwake)
        if (Component* c = ref.Get()) Awaken(*c);
    return made;
}

void Runtime::LoadScene(const std::filesystem::path& sceneFile) {
    JsonValue document = ReadJsonFile(sceneFile);
    std::vector<Ref<SceneObject>> doomed;
    // Only roots are listed, because DestroyNow takes their children along.
    for (auto& o : objects_)
        if (!o->Persistent() && !o->GetTransform().Parent()) doomed.emplace_back(o.get());
    // An OnDestroy may destroy other objects itself.
    for (auto& ref : doomed)
        if (SceneObject* o = ref.GetEvenIfDestroyRequested()) DestroyNow(*o);
    try {
        Instantiate(document);
    } catch (const JsonError& e) {
        throw JsonError(sceneFile.string() + ": " + e.what());
    }
}

SceneObject* Runtime::InstantiateResource(std::string_view name) {
    std::filesystem::path file = options_.assetsDir / "Resources" / (std::string(name) + ".json");
    if (!std::filesystem::exists(file)) return nullptr;
    std::vector<SceneObject*> made;
    try {
        made = Instantiate(ReadJsonFile(file));
    } catch (const JsonError& e) {
        throw JsonError(file.string() + ": " + e.what());
    }
    // A file may make several objects; the caller gets the first and the runtime owns them all. An
    // empty "objects" array gives nullptr, the same as a missing file.
    return made.empty() ? nullptr : made.front();
}

} // namespace Engine
