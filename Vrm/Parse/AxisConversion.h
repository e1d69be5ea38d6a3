#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Vrm {

// glTF is right-handed and a VRM 0.x avatar faces -Z in it. The engine is left-handed with
// the avatar facing +Z, so everything is reflected through the XY plane: S = diag(1, 1, -1).
// Conjugating by S keeps the on-screen winding, so triangle order stays as stored.
namespace Axis {

inline glm::vec3 Point(glm::vec3 v) { return {v.x, v.y, -v.z}; }
// Tangent w flips too because glTF UVs (top-left origin) are kept.
inline glm::vec4 Tangent(glm::vec4 t) { return {t.x, t.y, -t.z, -t.w}; }
inline glm::quat Rotation(glm::quat q) { return glm::quat(q.w, -q.x, -q.y, q.z); }
// S * m * S for column-major m.
glm::mat4 Matrix(const glm::mat4& m);

void Points(std::vector<glm::vec3>& values);
void Tangents(std::vector<glm::vec4>& values);

// Splits an affine matrix into translation, rotation and scale (negative determinant goes to
// scale.x). Shear is dropped. Degenerate axes get scale 0 and do not disturb the rotation.
void Decompose(const glm::mat4& m, glm::vec3& translation, glm::quat& rotation, glm::vec3& scale);

// Unit quaternion; the zero or non-finite quaternion becomes the identity.
glm::quat NormalizedRotation(glm::quat q);

} // namespace Axis
} // namespace Vrm
