/*
 * Looks the settings up as a service of the given runtime.
 */
#include "Engine/Screen/Application.h"

#include "Engine/Core/Runtime.h"

namespace Engine {

Application& Application::Of(Runtime& runtime) { return runtime.Service<Application>(); }

} // namespace Engine
