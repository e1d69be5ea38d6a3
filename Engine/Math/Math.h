#pragma once

#include "Engine/Math/Types.h"

#include <algorithm>
#include <cmath>

namespace Engine::Math {

inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;

// Euler angles (degrees) in the engine's Z-X-Y order: q = qY * qX * qZ about fixed axes.
Quaternion FromEuler(const Vector3& degrees);
// Inverse of FromEuler; each angle in 0..360. Works on non-unit input (it is normalised first;
// the zero quaternion gives (0, 0, 0)).
Vector3 ToEuler(const Quaternion& q);

// The small operations below are inline: the avatar's frame runs them thousands of times.

inline float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The identity for a quaternion too short to have a direction.
inline Quaternion Normalize(const Quaternion& q) {
    float len = std::sqrt(Dot(q, q));
    if (!(len > 1e-12f)) return IdentityQuaternion();
    return Quat(q.x / len, q.y / len, q.z / len, q.w / len);
}

// The part of a slerp from `from` to `to` that does not depend on t, kept where the same pair
// is interpolated again and again (a clip's keys).
struct SlerpArc {
    Quaternion from = IdentityQuaternion();
    Quaternion to = IdentityQuaternion(); // turned to the shorter way
    float angle = 0;
    float sine = 0;
};

// Accepts the zero quaternion as a: the weights sin((1-t)θ)/sinθ and sin(tθ)/sinθ then give a
// positive multiple of b.
inline SlerpArc MakeSlerpArc(const Quaternion& a, const Quaternion& bIn) {
    Quaternion b = bIn;
    if (Dot(a, b) < 0) b = Quat(-b.x, -b.y, -b.z, -b.w);
    float lenA = std::sqrt(Dot(a, a));
    float lenB = std::sqrt(Dot(b, b));
    float theta;
    if (lenA > 0 && lenB > 0) {
        // The angle from the chord lengths stays exact for nearly equal inputs (acos of the dot
        // product does not), so the result keeps unit length there too.
        Quaternion ua = Quat(a.x / lenA, a.y / lenA, a.z / lenA, a.w / lenA);
        Quaternion ub = Quat(b.x / lenB, b.y / lenB, b.z / lenB, b.w / lenB);
        Quaternion diff = Quat(ua.x - ub.x, ua.y - ub.y, ua.z - ub.z, ua.w - ub.w);
        Quaternion sum = Quat(ua.x + ub.x, ua.y + ub.y, ua.z + ub.z, ua.w + ub.w);
        theta = 2.0f * std::atan2(std::sqrt(Dot(diff, diff)), std::sqrt(Dot(sum, sum)));
    } else {
        // The zero quaternion is perpendicular to everything.
        theta = 0.5f * 3.14159265f;
    }
    return {a, b, theta, std::sin(theta)};
}

// t clamped to 0..1; the ends are exactly `from` and `to`.
inline Quaternion Slerp(const SlerpArc& arc, float t) {
    t = Clamp01(t);
    if (t == 0) return arc.from;
    if (t == 1) return arc.to;
    float wa, wb;
    if (arc.sine < 1e-6f) {
        wa = 1 - t;
        wb = t;
    } else {
        wa = std::sin((1 - t) * arc.angle) / arc.sine;
        wb = std::sin(t * arc.angle) / arc.sine;
    }
    const Quaternion& a = arc.from;
    const Quaternion& b = arc.to;
    return Quat(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
}

// t clamped to 0..1, shorter way (see MakeSlerpArc).
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    // The ends need no trigonometry.
    if (t == 0) return a;
    if (t == 1) return Dot(a, b) < 0 ? Quat(-b.x, -b.y, -b.z, -b.w) : b;
    return Slerp(MakeSlerpArc(a, b), t);
}

// Componentwise lerp with t clamped, shorter way, normalised.
inline Quaternion Nlerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Clamp01(t);
    Quaternion b = bIn;
    if (Dot(a, b) < 0) b = Quat(-b.x, -b.y, -b.z, -b.w);
    Quaternion r = Quat(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    return Normalize(r);
}

inline Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q * v; }

inline Matrix4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    Matrix4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(t, 1.0f);
    return m;
}

// parent * TRS(t, r, s): the sums of the full product in its order, without the terms that
// the last row of TRS (0, 0, 0, 1) makes zero.
inline Matrix4 TimesTRS(const Matrix4& parent, const Vector3& t, const Quaternion& r, const Vector3& s) {
    const Matrix4 local = TRS(t, r, s);
    Matrix4 m;
    for (int i = 0; i < 3; ++i) m[i] = parent[0] * local[i][0] + parent[1] * local[i][1] + parent[2] * local[i][2];
    m[3] = parent[0] * local[3][0] + parent[1] * local[3][1] + parent[2] * local[3][2] + parent[3];
    return m;
}

// The longest of the matrix's three axes: the factor a sphere's radius grows by under it.
inline float LargestAxisScale(const Matrix4& m) {
    // sqrt is monotonic, so the root of the largest square is the largest length.
    const float x = glm::dot(Vector3(m[0]), Vector3(m[0]));
    const float y = glm::dot(Vector3(m[1]), Vector3(m[1]));
    const float z = glm::dot(Vector3(m[2]), Vector3(m[2]));
    return std::sqrt(std::max({x, y, z}));
}

// Rotation whose +Z points along forward and whose +Y lies in the plane of forward and up.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

} // namespace Engine::Math
