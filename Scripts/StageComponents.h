#pragma once

namespace Engine {
class Runtime;
}

// Registers every stage component type, and the state-machine behaviours of the stage's
// controllers, under the names scene and controller files use for them.
void RegisterStageComponents(Engine::Runtime& runtime);
