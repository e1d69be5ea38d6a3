/*
 * Registers the rendering component types with the registry it is given, one name per type. The
 * strings are what scene files refer to, so when a class is renamed its string has to stay, or
 * scenes already saved lose the component.
 */
#include "Engine/Rendering/RenderingComponents.h"

#include "Engine/Core/ComponentRegistry.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/Light.h"
#include "Engine/Rendering/MeshRenderer.h"
#include "Engine/Rendering/RectTransform.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Engine/Rendering/UiCanvas.h"
#include "Engine/Rendering/UiImage.h"

namespace Engine {

void RegisterRenderingComponents(ComponentRegistry& registry) {
    registry.Register<Camera>("Camera");
    registry.Register<Light>("Light");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.Register<UiCanvas>("UiCanvas");
    registry.Register<UiImage>("UiImage");
    registry.Register<RectTransform>("RectTransform");
}

} // namespace Engine
