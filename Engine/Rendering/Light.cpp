/*
 * Enters each light in its runtime's render lists for as long as it exists, and fills its colours
 * from scene settings. The settings are read from general to specific, so a later key overrides an
 * earlier one.
 */
#include "Engine/Rendering/Light.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Rendering/Detail/RenderLists.h"

namespace Engine {

namespace {
// Leaves out untouched when the key is absent or is not a three-element array, so the caller's
// current value acts as the default.
void ReadColor(const SceneSettings& s, std::string_view key, Vector3& out) {
    auto v = s.Get(key);
    if (!v) return;
    if (!v->IsArray() || v->Size() != 3) {
        Log::Warning("Light: " + std::string(key) + " must be [r, g, b]");
        return;
    }
    out = Vector3(v->At(0).AsFloat(), v->At(1).AsFloat(), v->At(2).AsFloat());
}
} // namespace

Light::Light(SceneObject& owner) : Component(owner) { Detail::RenderLists::Of(GetRuntime()).lights.push_back(this); }

Light::~Light() { Detail::RenderLists::Remove(Detail::RenderLists::Of(GetRuntime()).lights, this); }

Vector3 Light::Direction() const { return GetTransform().Forward(); }

void Light::Deserialize(const SceneSettings& s) {
    ReadColor(s, "color", color_);
    s.Read("intensity", intensity_);
    // Without an ambientColor key, both sides start from the current average: sky 0.4 and ground
    // 0.2 give 0.3 each before the two side keys are read.
    Vector3 ambient = AmbientColor();
    ReadColor(s, "ambientColor", ambient);
    ambientSky_ = ambientGround_ = ambient;
    ReadColor(s, "ambientSkyColor", ambientSky_);
    ReadColor(s, "ambientGroundColor", ambientGround_);
}

} // namespace Engine
