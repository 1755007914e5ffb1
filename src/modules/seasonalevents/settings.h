#pragma once
// The settings of the two hunts, read once when their systems are built:
// "events.easter.*" and "events.treasurehunt.*".
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/kinds.h"

namespace velmoran::modules::seasonalevents {

// What one hunt runs with. Both hunts draw their prize from `prizes`: the
// easter hunt lists its `spawn_types`, the treasure hunt its one
// `spawn_type`. An empty list means there is nothing to hide, so the hunt
// marks no carrier at all.
struct HuntSettings {
  // Seconds of active, carrier-free time between two carriers.
  double timeout = 0.0;
  std::vector<entities::EntityType> target_types;
  std::vector<entities::EntityType> prizes;
  // The side of the square around the carrier in which its marker stands.
  float area_radius = 0.0f;
};

// "events.easter.timeout", ".target_types", ".spawn_types" and
// ".area_radius". A missing value, one that does not convert and a number
// that is not finite keep the default; a list entry that names no entity
// kind throws a settings::SettingsError naming the key.
HuntSettings read_easter_config(const Config& config);

// "events.treasurehunt.timeout", ".target_types", ".spawn_type" and
// ".area_radius", by the same rules; a `spawn_type` that is missing or names
// no entity kind leaves the hunt without a prize.
HuntSettings read_treasurehunt_config(const Config& config);

// `read` applied to the configuration, or the defaults where it throws: the
// systems' constructors, which run after the start-up check has stopped a
// server whose hunt lists name unknown kinds.
HuntSettings settings_or_defaults(HuntSettings (*read)(const Config&), const Config& config);

// The start-up check of both hunts: a message naming the key of a list entry
// that names no entity kind, or nothing. `warnings` gets one line for each
// hunt that has no prize kind.
std::optional<std::string> check_hunt_settings(const Config& config, std::vector<std::string>& warnings);

}  // namespace velmoran::modules::seasonalevents
