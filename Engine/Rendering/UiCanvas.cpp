/*
 * Enrols a canvas in its runtime's render lists while it lives; the destructor must remove the
 * pointer the constructor added, or the list would keep a dangling one.
 */
#include "Engine/Rendering/UiCanvas.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/Detail/RenderLists.h"

namespace Engine {

UiCanvas::UiCanvas(SceneObject& owner) : Component(owner) {
    Detail::RenderLists::Of(GetRuntime()).canvases.push_back(this);
}

UiCanvas::~UiCanvas() { Detail::RenderLists::Remove(Detail::RenderLists::Of(GetRuntime()).canvases, this); }

void UiCanvas::Deserialize(const SceneSettings& s) { s.Reference("worldCamera", camera_); }

} // namespace Engine
