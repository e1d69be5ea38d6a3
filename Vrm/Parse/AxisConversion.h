#pragma once

#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Vrm {

// glTF is right-handed. The engine is left-handed with the avatar facing +Z, so everything is
// reflected through one plane: a VRM 0.x avatar faces -Z in glTF and is mirrored in Z,
// S = diag(1, 1, -1); a VRM 1.0 avatar faces +Z and is mirrored in X, S = diag(-1, 1, 1).
// Conjugating by a mirror keeps the on-screen winding, so triangle order stays as stored.
namespace Axis {

enum class Mirror { Z, X };

inline int Index(Mirror m) { return m == Mirror::Z ? 2 : 0; }

inline glm::vec3 Point(glm::vec3 v, Mirror m = Mirror::Z) {
    v[Index(m)] = -v[Index(m)];
    return v;
}
// Tangent w flips too because glTF UVs (top-left origin) are kept.
inline glm::vec4 Tangent(glm::vec4 t, Mirror m = Mirror::Z) {
    t[Index(m)] = -t[Index(m)];
    t.w = -t.w;
    return t;
}
// The component along the mirror's normal keeps its sign, the other two flip.
inline glm::quat Rotation(glm::quat q, Mirror m = Mirror::Z) {
    return m == Mirror::Z ? glm::quat(q.w, -q.x, -q.y, q.z) : glm::quat(q.w, q.x, -q.y, -q.z);
}
// S * m * S for column-major m.
glm::mat4 Matrix(const glm::mat4& m, Mirror mirror = Mirror::Z);

void Points(std::span<glm::vec3> values, Mirror m = Mirror::Z);
void Tangents(std::span<glm::vec4> values, Mirror m = Mirror::Z);

// Splits an affine matrix into translation, rotation and scale (negative determinant goes to
// scale.x). Shear is dropped. Degenerate axes get scale 0 and do not disturb the rotation.
void Decompose(const glm::mat4& m, glm::vec3& translation, glm::quat& rotation, glm::vec3& scale);

// Unit quaternion; the zero or non-finite quaternion becomes the identity.
glm::quat NormalizedRotation(glm::quat q);

} // namespace Axis
} // namespace Vrm
