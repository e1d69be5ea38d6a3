#pragma once

#include "Engine/Math/Types.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

// Per-vertex tangents for normal maps from the triangles, in the spirit of MikkTSpace: each
// corner adds its triangle's UV tangent, projected to the vertex normal's plane and weighted by
// the corner's angle; w is the side the picture's up (-v) lies on, so that
// cross(normal, tangent) * w points up the picture. Corners that disagree on w (mirrored UVs
// meeting at a shared vertex) vote by angle. Vertices no triangle with a UV area touches get a
// tangent perpendicular to their normal.
std::vector<Vector4> ComputeTangents(std::span<const Vector3> positions, std::span<const Vector3> normals,
                                     std::span<const Vector2> uv, std::span<const std::uint32_t> triangles);

} // namespace Engine
