#pragma once

#include "Engine/Math/Types.h"

namespace Engine::Math {

inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;

// Euler angles (degrees) in the engine's Z-X-Y order: q = qY * qX * qZ about fixed axes.
Quaternion FromEuler(const Vector3& degrees);
// Inverse of FromEuler; each angle in 0..360. Works on non-unit input (it is normalised first;
// the zero quaternion gives (0, 0, 0)).
Vector3 ToEuler(const Quaternion& q);

float Dot(const Quaternion& a, const Quaternion& b);
// t clamped to 0..1, shorter way. Accepts the zero quaternion as a: the weights
// sin((1-t)θ)/sinθ and sin(tθ)/sinθ then give a positive multiple of b.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Componentwise lerp with t clamped, shorter way, normalised.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion Normalize(const Quaternion& q);

// Rotation whose +Z points along forward and whose +Y lies in the plane of forward and up.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

Vector3 Rotate(const Quaternion& q, const Vector3& v);

Matrix4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
// The longest of the matrix's three axes: the factor a sphere's radius grows by under it.
float LargestAxisScale(const Matrix4& m);

float Clamp01(float v);

} // namespace Engine::Math
