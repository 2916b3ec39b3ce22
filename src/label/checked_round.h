// Float-to-integer conversions that cannot overflow: every such conversion in
// the label code goes through these, so a huge or non-finite value from a
// damaged settings file clamps instead of invoking undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

namespace morvane::label {

// Far beyond any canvas (at most 2398 dots) yet exactly representable as float.
inline constexpr float kCoordinateLimit = 1048576.0f;

// Clamps to [lo, hi]; NaN becomes lo.
inline float clamp_finite(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return v;
}

// Nearest whole number, halves away from zero, limited to +-kCoordinateLimit.
inline std::int64_t nearest_int(float v) {
  return static_cast<std::int64_t>(std::round(clamp_finite(v, -kCoordinateLimit, kCoordinateLimit)));
}

inline std::int64_t floor_int(float v) {
  return static_cast<std::int64_t>(std::floor(clamp_finite(v, -kCoordinateLimit, kCoordinateLimit)));
}

inline std::int64_t ceil_int(float v) {
  return static_cast<std::int64_t>(std::ceil(clamp_finite(v, -kCoordinateLimit, kCoordinateLimit)));
}

// Truncation toward zero.
inline std::int64_t trunc_int(float v) {
  return static_cast<std::int64_t>(std::trunc(clamp_finite(v, -kCoordinateLimit, kCoordinateLimit)));
}

}  // namespace morvane::label
