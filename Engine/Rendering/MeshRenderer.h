#pragma once

#include "Engine/Rendering/Renderer.h"

namespace Engine {

// A rigid mesh placed by its object's transform.
class MeshRenderer : public Renderer {
public:
    using Renderer::Renderer;
};

} // namespace Engine
