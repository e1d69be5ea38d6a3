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

} // namespace Engine::Math
