#pragma once

#include "Engine/Math/Types.h"

#include <nlohmann/json.hpp>

// Trace numbers as a reader expects them: a float in its shortest single-precision form
// (0.3, not 0.30000001192092896), whole values without a fraction, non-finite values as null.
nlohmann::ordered_json FloatJson(float value);
nlohmann::ordered_json QuaternionJson(const Engine::Quaternion& q);
nlohmann::ordered_json Vector3Json(const Engine::Vector3& v);
