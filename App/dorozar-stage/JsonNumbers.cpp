/*
 * Turns floats, and the vectors and quaternions made of them, into short JSON numbers.
 */
#include "JsonNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

nlohmann::ordered_json FloatJson(float value) {
    if (!std::isfinite(value)) return nullptr;
    // The limit keeps the cast well inside 64 bits; 2.0 becomes 2, and -0.0 becomes 0.
    if (value == std::trunc(value) && std::fabs(value) < 1e15f) return static_cast<std::int64_t>(value);
    // The double nearest the shortest float text prints back as that text.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Stays the plainly widened float if to_chars fails.
    double shortest = value;
    if (error == std::errc{}) std::from_chars(buffer, end, shortest);
    return shortest;
}

nlohmann::ordered_json QuaternionJson(const Engine::Quaternion& q) {
    return nlohmann::ordered_json::array({FloatJson(q.x), FloatJson(q.y), FloatJson(q.z), FloatJson(q.w)});
}

nlohmann::ordered_json Vector3Json(const Engine::Vector3& v) {
    return nlohmann::ordered_json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}
