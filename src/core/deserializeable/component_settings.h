#pragma once
// Fills a component's fields from an entity's settings section, one table row
// per key. The key is the section prefix followed by the row's suffix (which
// begins with a dot). A key that is absent, or whose value does not convert to
// the field's type, leaves the field as the builder preset it; nothing is
// logged, and the following rows are still read.
//
// Conversions: a 32-bit float is read as a 64-bit float and rounded to the
// nearest 32-bit float; an unsigned field refuses negative numbers; a signed
// 32-bit field refuses values outside its range; a replicated field takes the
// value set and clean (a new entity is sent in full when first seen); a
// formula field takes the compiled text only when it compiles.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/argconfig/config.h"
#include "core/deserializeable/formula.h"
#include "modules/transform/replicated_field.h"  // header-only, no dependencies

namespace velmoran {

template <class C>
struct ComponentSettingKey {
  std::string_view suffix;
  std::variant<float C::*, double C::*, std::uint64_t C::*, std::int32_t C::*, ReplicatedField<float> C::*,
               Formula C::*>
      field;
};

namespace component_settings_detail {

template <class C>
void read_key(C& component, const std::string& key, const Config& config, float C::* field) {
  if (auto value = config.get_f64(key)) component.*field = static_cast<float>(*value);
}
template <class C>
void read_key(C& component, const std::string& key, const Config& config, double C::* field) {
  if (auto value = config.get_f64(key)) component.*field = *value;
}
template <class C>
void read_key(C& component, const std::string& key, const Config& config, std::uint64_t C::* field) {
  if (auto value = config.get_uint(key)) component.*field = *value;
}
template <class C>
void read_key(C& component, const std::string& key, const Config& config, std::int32_t C::* field) {
  using Limits = std::numeric_limits<std::int32_t>;
  auto value = config.get_int(key);
  if (value && *value >= Limits::min() && *value <= Limits::max()) {
    component.*field = static_cast<std::int32_t>(*value);
  }
}
template <class C>
void read_key(C& component, const std::string& key, const Config& config, ReplicatedField<float> C::* field) {
  if (auto value = config.get_f64(key)) {
    ReplicatedField<float>& target = component.*field;
    target.value = static_cast<float>(*value);
    target.is_setted = true;
    target.dirty = false;
  }
}
template <class C>
void read_key(C& component, const std::string& key, const Config& config, Formula C::* field) {
  if (auto formula = read_formula_setting(config, key)) component.*field = std::move(*formula);
}

}  // namespace component_settings_detail

// Reads every row of `keys`, in order, under `prefix` into `component`.
template <class C>
void read_component_settings(C& component, std::string_view prefix, const Config& config,
                             std::span<const ComponentSettingKey<C>> keys) {
  std::string key;
  for (const ComponentSettingKey<C>& row : keys) {
    key.assign(prefix);
    key.append(row.suffix);
    std::visit([&](auto field) { component_settings_detail::read_key(component, key, config, field); }, row.field);
  }
}

}  // namespace velmoran
