#pragma once

namespace Engine {

class ComponentRegistry;

// Makes the rendering components known to scene files by their class names: Camera, Light,
// MeshRenderer, SkinnedMeshRenderer, UiCanvas, UiImage, RectTransform.
void RegisterRenderingComponents(ComponentRegistry& registry);

} // namespace Engine
