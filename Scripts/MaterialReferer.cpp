/*
 * Appends each entry of the "referedMaterials" setting to the path list, which stays unchanged
 * when the setting is no array.
 */
#include "Scripts/MaterialReferer.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"

void MaterialReferer::Deserialize(const Engine::SceneSettings& settings) {
    auto list = settings.Get("referedMaterials");
    if (!list || !list->IsArray()) return;
    for (std::size_t i = 0; i < list->Size(); ++i) referedMaterials.emplace_back(list->At(i).AsString());
}
