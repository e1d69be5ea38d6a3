#pragma once

#include "Vrm/BlendShapePreset.h"

#include "Engine/Math/Types.h"
#include "Engine/Rendering/Bounds.h"

#include <vector>

namespace Engine {
class SceneObject;
class SkinnedMeshRenderer;
} // namespace Engine

namespace VrmImportTests {

// Where the renderer draws vertex v in world space with its bones as they are now, computed
// on the CPU from the mesh's weights and bind poses (the renderer does it on the GPU).
Engine::Vector3 WorldVertex(const Engine::SkinnedMeshRenderer& renderer, std::size_t v);

// The box of every drawn vertex in world space, from WorldVertex.
Engine::Bounds WorldVertexBox(const Engine::SkinnedMeshRenderer& renderer);

// World positions of the vertices that the preset's morph binds move by more than a millimetre.
std::vector<Engine::Vector3> VerticesMovedBy(const Engine::SceneObject& avatarRoot, Vrm::BlendShapePreset preset);

} // namespace VrmImportTests
