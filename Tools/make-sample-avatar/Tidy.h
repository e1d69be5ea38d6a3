#pragma once

#include <cmath>

namespace SampleAvatar {

// A single-precision value as the double it was written as (0.05f -> 0.05), so the JSON shows
// the intended digits; adding 0.0 turns -0 into 0.
inline double Tidy(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6 + 0.0; }

} // namespace SampleAvatar
