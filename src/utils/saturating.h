#pragma once
// Conversions of world coordinates (floats) to the integers the wire and the
// maps carry, and additions that stop at the top instead of wrapping. A bare cast of a float outside the target's range, or of NaN, is
// undefined behaviour; these give a defined value for every input.
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmoran {

// Truncates toward zero to a signed 32-bit value: NaN gives 0, a value beyond
// the range gives the nearest end of it.
inline std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

inline std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// `a + b`, held at the largest value instead of wrapping round (counts,
// scores).
constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

}  // namespace velmoran
