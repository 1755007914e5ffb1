#pragma once
// The one rule by which entity settings readers fill a component: each key is
// the kind's prefix followed by a suffix; a missing key or a value that does
// not convert leaves the field as the builder preset it, silently (under
// StrictReads a value that does not convert stops instead). Values
// outside a closed set of names (a shape kind, a tag name) are not dropped:
// the reader throws a SettingsError naming the key, which stops start-up.
//
// A reader is usually a table of keys:
//
//   constexpr settings::Key<Drops> kKeys[] = {
//       settings::field<&Drops::experience>(".dropset.experience"), ...};
//   settings::read_keys(std::span(kKeys), drops, prefix, config);
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "utils/expected.h"

namespace velmoran::settings {

// A setting the server cannot run with; the message names the full key.
class SettingsError : public std::runtime_error {
 public:
  SettingsError(std::string key, const std::string& problem)
      : std::runtime_error("Bad setting " + key + ": " + problem), key_(std::move(key)) {}
  // A message whose wording is fixed (it must still name the key).
  struct Whole {
    std::string message;
  };
  SettingsError(std::string key, Whole whole) : std::runtime_error(std::move(whole.message)), key_(std::move(key)) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

inline std::string settings_key(std::string_view prefix, std::string_view suffix) {
  std::string key;
  key.reserve(prefix.size() + suffix.size());
  key += prefix;
  key += suffix;
  return key;
}

// Typed reads beyond those of Config: whole numbers that fit 32 bits and
// lists whose every element converts (a list is taken whole or not at all).
Expected<std::int32_t> get_i32(const Config& config, std::string_view key);
Expected<std::vector<std::int32_t>> get_i32_list(const Config& config, std::string_view key);
Expected<std::vector<std::string>> get_string_list(const Config& config, std::string_view key);

// Tuning values of the game rules, read once when a system is built: a
// missing key or a value that is no number gives 0 (false for a flag), and a
// warning naming the key is logged, since a missing factor quietly changes a
// rule (a damage factor of 0 makes its targets immune).
float tuning_f32(const Config& config, std::string_view key);
double tuning_f64(const Config& config, std::string_view key);
// Negative numbers and numbers above 4294967295 count as not a number.
std::uint32_t tuning_u32(const Config& config, std::string_view key);

// Strict reading, for a start-up check: while a StrictReads is alive on this
// thread, a reader that meets a value it cannot take (a text where a number
// belongs, a list for a flag) throws a SettingsError naming the key instead of
// leaving the field as preset. A missing key stays silent either way.
class StrictReads {
 public:
  StrictReads();
  ~StrictReads();
  StrictReads(const StrictReads&) = delete;
  StrictReads& operator=(const StrictReads&) = delete;
  static bool active();
};

// Called by a reader for a value it could not take: does nothing, unless
// strict reading is on and `key` holds a value; then throws naming the key,
// the value found and `expected` ("a number", "a list of tag names", ...).
void refuse_when_strict(const Config& config, std::string_view key, std::string_view expected);

// Stores the converted value in `out`, or leaves `out` as it is.
inline void read_value(const Config& config, const std::string& key, float& out) {
  if (auto v = config.get_f32(key)) {
    out = *v;
  } else {
    refuse_when_strict(config, key, "a number");
  }
}
inline void read_value(const Config& config, const std::string& key, double& out) {
  if (auto v = config.get_f64(key)) {
    out = *v;
  } else {
    refuse_when_strict(config, key, "a number");
  }
}
inline void read_value(const Config& config, const std::string& key, bool& out) {
  if (auto v = config.get_bool(key)) {
    out = *v;
  } else {
    refuse_when_strict(config, key, "a boolean");
  }
}
inline void read_value(const Config& config, const std::string& key, std::int32_t& out) {
  if (auto v = get_i32(config, key)) {
    out = *v;
  } else {
    refuse_when_strict(config, key, "a whole number that fits 32 bits");
  }
}
// Negative numbers are refused.
inline void read_value(const Config& config, const std::string& key, std::uint64_t& out) {
  if (auto v = config.get_uint(key)) {
    out = *v;
  } else {
    refuse_when_strict(config, key, "a whole number of 0 or more");
  }
}
// Negative numbers and numbers above 4294967295 are refused.
inline void read_value(const Config& config, const std::string& key, std::uint32_t& out) {
  if (auto v = config.get_uint(key); v && *v <= std::numeric_limits<std::uint32_t>::max()) {
    out = static_cast<std::uint32_t>(*v);
  } else {
    refuse_when_strict(config, key, "a whole number from 0 to 4294967295");
  }
}
inline void read_value(const Config& config, const std::string& key, std::string& out) {
  if (auto v = config.get_string(key)) {
    out = std::move(*v);
  } else {
    refuse_when_strict(config, key, "a string");
  }
}
inline void read_value(const Config& config, const std::string& key, std::vector<std::int32_t>& out) {
  if (auto v = get_i32_list(config, key)) {
    out = std::move(*v);
  } else {
    refuse_when_strict(config, key, "a list of whole numbers that fit 32 bits");
  }
}

// One row of a reader's table: the suffix and how its value reaches the component.
template <class Component>
struct Key {
  std::string_view suffix;
  void (*read)(const Config& config, const std::string& key, Component& component);
};

namespace detail {
template <class T>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
  using Component = C;
};
template <auto Member>
using ComponentOf = typename MemberOf<decltype(Member)>::Component;

// Unqualified, so that the field types of other libraries (replicated
// fields, formulas) bring their own read_value along.
template <auto Member>
void read_member(const Config& config, const std::string& key, ComponentOf<Member>& component) {
  read_value(config, key, component.*Member);
}
}  // namespace detail

// A row that reads the key into one field with the standard conversion.
template <auto Member>
constexpr Key<detail::ComponentOf<Member>> field(std::string_view suffix) {
  return {suffix, &detail::read_member<Member>};
}

// Applies the rows in order; each key stands alone.
template <class Component, std::size_t N>
void read_keys(std::span<const Key<Component>, N> keys, Component& component, std::string_view prefix,
               const Config& config) {
  for (const Key<Component>& key : keys) key.read(config, settings_key(prefix, key.suffix), component);
}

}  // namespace velmoran::settings
