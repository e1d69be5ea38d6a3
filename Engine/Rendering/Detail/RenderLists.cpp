/*
 * Finds the render lists as a service of the given runtime.
 */
#include "Engine/Rendering/Detail/RenderLists.h"

#include "Engine/Core/Runtime.h"

namespace Engine::Detail {

RenderLists& RenderLists::Of(Runtime& runtime) { return runtime.Service<RenderLists>(); }

} // namespace Engine::Detail
