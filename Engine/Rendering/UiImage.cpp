/*
 * Reads an image's tint and aspect setting from the scene; a color that isn't a four-element array
 * is logged and leaves the current one.
 */
#include "Engine/Rendering/UiImage.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneSettings.h"

namespace Engine {

void UiImage::Deserialize(const SceneSettings& s) {
    if (auto c = s.Get("color")) {
        if (c->IsArray() && c->Size() == 4)
            color_ = Vector4(c->At(0).AsFloat(), c->At(1).AsFloat(), c->At(2).AsFloat(), c->At(3).AsFloat());
        else Log::Warning("UiImage: color must be [r, g, b, a]");
    }
    s.Read("preserveAspect", preserveAspect_);
}

} // namespace Engine
