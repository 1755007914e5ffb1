#pragma once
// The settings readers' form of a replicated field: a setting gives the
// field its value, set and clean (a new entity is sent whole when first seen).
#include <string>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "modules/transform/replicated_field.h"

namespace velmoran {

inline void read_value(const Config& config, const std::string& key, ReplicatedField<float>& out) {
  if (auto value = config.get_f64(key)) {
    out.value = static_cast<float>(*value);
    out.is_setted = true;
    out.dirty = false;
  } else {
    settings::refuse_when_strict(config, key, "a number");
  }
}

}  // namespace velmoran
