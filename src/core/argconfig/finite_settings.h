#pragma once
// Reads of tuning numbers that only mean something when finite (periods,
// shares, radii, damage). The configuration converts the texts "nan" and
// "inf" (as an environment variable may give them) and numbers beyond a
// double's range into values; these reads refuse them like a value that is
// no number, so the caller keeps its default. A 32-bit read also refuses a
// finite value that becomes infinite when narrowed (above about 3.4e38).
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "utils/expected.h"

namespace velmoran::settings {

inline Expected<double> get_finite_f64(const Config& config, std::string_view key) {
  auto value = config.get_f64(key);
  if (!value) return fail(value.error());
  if (!std::isfinite(*value)) return fail("invalid value for " + std::string(key) + ": not a finite number");
  return *value;
}

inline Expected<float> get_finite_f32(const Config& config, std::string_view key) {
  auto value = get_finite_f64(config, key);
  if (!value) return fail(value.error());
  const float narrowed = static_cast<float>(*value);
  if (!std::isfinite(narrowed)) return fail("invalid value for " + std::string(key) + ": too large for 32 bits");
  return narrowed;
}

// Stores the finite value in `out`, or leaves `out` as it is.
inline void read_finite_value(const Config& config, const std::string& key, double& out) {
  if (auto v = get_finite_f64(config, key)) out = *v;
}
inline void read_finite_value(const Config& config, const std::string& key, float& out) {
  if (auto v = get_finite_f32(config, key)) out = *v;
}

namespace detail {
template <auto Member>
void read_finite_member(const Config& config, const std::string& key, ComponentOf<Member>& component) {
  read_finite_value(config, key, component.*Member);
}
}  // namespace detail

// A row of a reader's table (settings_reader.h) for a float or double field
// that keeps its preset unless the key holds a finite number.
template <auto Member>
constexpr Key<detail::ComponentOf<Member>> finite_field(std::string_view suffix) {
  return {suffix, &detail::read_finite_member<Member>};
}

}  // namespace velmoran::settings
