/*
 * Turns a JSON scene document into live objects in three passes over one list. The first creates
 * each object with its transform and components, the second links parents and sets activity, and
 * the third applies the component settings that waited in the pending list. Malformed structure
 * throws JsonError out of Build, while an unknown component type or settings that fail to apply
 * are logged and the build goes on.
 */
#include "Engine/Core/Detail/SceneBuilder.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/FileAccess.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Json/JsonValue.h"

namespace Engine::Detail {

namespace {

Vector3 ReadVector3(const JsonValue& v) {
    if (!v.IsArray() || v.Size() != 3) throw JsonError("expected [x, y, z]");
    return {v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat()};
}

} // namespace

// Carries one component from the first pass to the last. The pointer is plain, so the component
// must stay alive until Build has applied its settings.
struct SceneBuilder::Pending {
    Component* component;
    JsonValue settings;
};

JsonValue SceneBuilder::ReadFile(const std::filesystem::path& path) {
    const std::string text = ReadFileText(path);
    try {
        return JsonValue::Parse(text);
    } catch (const JsonError& e) {
        // Only parse errors get the path added here; the read stays outside the try because
        // FileAccessError already names the file.
        throw JsonError(path.string() + ": " + e.what());
    }
}

std::vector<SceneObject*> SceneBuilder::Build(const JsonValue& document) {
    auto objects = document.Get("objects");
    if (!objects || !objects->IsArray()) throw JsonError("scene file has no \"objects\" array");

    std::vector<SceneObject*> objectsMade;
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < objects->Size(); ++i) {
        JsonValue desc = objects->At(i);
        SceneObject& o = runtime_.CreateObject("Object");
        // Recorded before any of the object's parts are read, so Made() includes the object whose
        // description throws.
        made_.emplace_back(o);
        objectsMade.push_back(&o);
        try {
            AddObjectParts(desc, o, pending);
        } catch (const JsonError& e) {
            // The index counts from 0: a third entry named "Lamp" with a two-number position is
            // reported as object 2 (Lamp).
            throw JsonError("object " + std::to_string(i) + " (" + o.Name() + "): " + e.what());
        }
    }
    // Parents and activity after all objects exist, so a parent may come later in the file.
    for (std::size_t i = 0; i < objects->Size(); ++i) {
        JsonValue desc = objects->At(i);
        if (auto parent = desc.Get("parent"); parent && !parent->IsNull()) {
            std::string name = parent->AsString();
            SceneObject* p = nullptr;
            // Only objects of this document are searched, and when several share the name the
            // first in file order becomes the parent.
            for (SceneObject* candidate : objectsMade)
                if (!p && candidate->Name() == name) p = candidate;
            if (!p) throw JsonError("parent " + name + " of " + objectsMade[i]->Name() + " is not in the file");
            objectsMade[i]->GetTransform().SetParent(&p->GetTransform());
        }
        if (auto a = desc.Get("active")) objectsMade[i]->SetActive(a->AsBool());
        if (auto persistent = desc.Get("persistent"); persistent && persistent->AsBool())
            objectsMade[i]->DontDestroyOnLoad();
    }
    for (auto& p : pending) {
        try {
            p.component->Deserialize(SceneSettings(p.settings, runtime_));
        } catch (const std::exception& e) {
            Log::Error("scene: settings of a component on " + p.component->Owner().Name() + ": " + e.what());
        }
    }
    return objectsMade;
}

void SceneBuilder::AddObjectParts(const JsonValue& desc, SceneObject& o, std::vector<Pending>& pending) {
    // The name is set before the other parts so that errors from them can report it.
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
            const ComponentRegistry::Factory* factory = runtime_.Registry().Find(type);
            if (!factory) {
                Log::Error("scene: unknown component type " + type + " on " + o.Name());
                // Skips just this component; the object and its remaining components are still
                // built.
                continue;
            }
            Component& c = (*factory)(o);
            if (auto e = cd.Get("enabled")) c.SetEnabled(e->AsBool());
            // Without "settings" an empty object is queued, so Deserialize still runs for the
            // component.
            pending.push_back({&c, cd.Get("settings").value_or(JsonValue::MakeObject())});
        }
    }
}

} // namespace Engine::Detail
