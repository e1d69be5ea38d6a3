#include "Engine/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine::Math {

namespace {

Quaternion AxisAngle(const Vector3& axis, float degrees) {
    float half = degrees * Deg2Rad * 0.5f;
    float s = std::sin(half);
    return Quat(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

float NormalizeAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

} // namespace

Quaternion FromEuler(const Vector3& degrees) {
    Quaternion qx = AxisAngle({1, 0, 0}, degrees.x);
    Quaternion qy = AxisAngle({0, 1, 0}, degrees.y);
    Quaternion qz = AxisAngle({0, 0, 1}, degrees.z);
    return qy * qx * qz;
}

Vector3 ToEuler(const Quaternion& input) {
    float len = std::sqrt(Dot(input, input));
    if (!(len > 0.0f) || !std::isfinite(len)) return Vector3(0);
    Quaternion q = Quat(input.x / len, input.y / len, input.z / len, input.w / len);
    // Rotation matrix of q; for R = Ry * Rx * Rz the element m12 (row 1, col 2) is -sin(x).
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float m02 = 2 * (x * z + w * y);
    float m10 = 2 * (x * y + w * z);
    float m11 = 1 - 2 * (x * x + z * z);
    float m12 = 2 * (y * z - w * x);
    float m22 = 1 - 2 * (x * x + y * y);
    float m00 = 1 - 2 * (y * y + z * z);
    float m01 = 2 * (x * y - w * z);
    // |cos x| from the two entries it scales; atan2 keeps x accurate next to +-90 degrees,
    // where asin(-m12) loses most of its digits.
    float sx = -m12;
    float cx = std::sqrt(m10 * m10 + m11 * m11);
    float ax = std::atan2(sx, cx);
    float ay, az;
    if (cx > 1e-3f) {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: y and z turn about the same axis; put everything into y.
        az = 0;
        ay = std::atan2(sx > 0 ? m01 : -m01, m00);
    }
    return {NormalizeAngle(ax * Rad2Deg), NormalizeAngle(ay * Rad2Deg), NormalizeAngle(az * Rad2Deg)};
}

float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quaternion Normalize(const Quaternion& q) {
    float len = std::sqrt(Dot(q, q));
    if (!(len > 1e-12f)) return IdentityQuaternion();
    return Quat(q.x / len, q.y / len, q.z / len, q.w / len);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Clamp01(t);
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
    float s = std::sin(theta);
    float wa, wb;
    if (s < 1e-6f) {
        wa = 1 - t;
        wb = t;
    } else {
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
}

Quaternion Nlerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Clamp01(t);
    Quaternion b = bIn;
    if (Dot(a, b) < 0) b = Quat(-b.x, -b.y, -b.z, -b.w);
    Quaternion r = Quat(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    return Normalize(r);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    float flen = glm::length(forward);
    if (!(flen > 1e-6f)) return IdentityQuaternion();
    Vector3 z = forward / flen;
    Vector3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // forward parallel to up: pick any perpendicular right.
        x = glm::cross(std::abs(z.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), z);
    }
    x = glm::normalize(x);
    Vector3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z); // columns
    return Normalize(glm::quat_cast(m));
}

Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q * v; }

Matrix4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    Matrix4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(t, 1.0f);
    return m;
}

float LargestAxisScale(const Matrix4& m) {
    return std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

} // namespace Engine::Math
