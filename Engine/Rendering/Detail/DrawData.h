#pragma once

#include "Engine/Math/Types.h"
#include "Engine/Rendering/Detail/Gl.h"

namespace Engine {
class Mesh;
class Renderer;
} // namespace Engine

namespace Engine::Detail {

// What one renderer hands the camera pass after its per-frame preparation.
struct DrawData {
    Renderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    GLuint vao = 0;
    GLuint boneTexture = 0; // 0: rigid, drawn with `model`
    Matrix4 model{1.0f};
    glm::mat3 normalMatrix{1.0f};
    Vector3 center{0.0f}; // for back-to-front sorting
};

} // namespace Engine::Detail
