#pragma once

namespace Engine {
class ComponentRegistry;
}

// Registers every stage component type under the name scene files use for it.
void RegisterStageComponents(Engine::ComponentRegistry& registry);
