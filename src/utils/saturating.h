#pragma once
// Conversions of world coordinates (floats) to the integers the wire and the
// maps carry. A bare cast of a float outside the target's range, or of NaN, is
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

}  // namespace velmoran
