#pragma once

// The engine's math types. Conventions, stated once for the whole engine:
// - Left-handed, Y up: X right, Y up, Z forward. A standing avatar faces +Z.
// - Quaternions are (x, y, z, w); glm::quat stores x, y, z, w but its constructor takes
//   (w, x, y, z), so construct through Quat(x, y, z, w).
// - Euler angles in degrees apply Z, then X, then Y about fixed axes: q = qY * qX * qZ.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

inline Quaternion Quat(float x, float y, float z, float w) { return Quaternion(w, x, y, z); }
inline Quaternion IdentityQuaternion() { return Quat(0, 0, 0, 1); }

} // namespace Engine
