#pragma once
// The zone spawner's records: which kind to keep how many times in the
// map's zones of a type.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/kinds.h"
#include "modules/tiled/zones.h"
#include "utils/expected.h"

namespace velmoran::modules::zonespawner {

inline constexpr std::string_view kRecordsKey = "zonespawner.records";

struct ZoneSpawnerRecord {
  // Zones in which the entities are placed.
  tiled::ZoneType zone_type = tiled::ZoneType::Normal;
  // The record acts only in game hours divisible by this (1 or more).
  std::uint64_t hour_mod = 1;
  entities::EntityType entity_type = entities::EntityType::Pig;
  // A spot needs a player at least this far away (the farthest one counts).
  std::int32_t player_distance = 0;
  // Half side of the square that must be free at the spot.
  float radius = 0.0f;
  // How many entities of the kind must exist.
  std::uint64_t necessary_count = 0;
  // The record acts only at night.
  bool night_mode = false;
};

// The records of the list at `key`, each a table with every field (or an
// array of the values in field order): `hour_mod` and `necessary_count`
// unsigned, `player_distance` a signed 32-bit number, `radius` a number,
// `night_mode` a flag, `zone_type` and `entity_type` texts. A missing list,
// an element that is no record, or a field missing or of the wrong type
// gives an error (the zone spawner then has no records). A `zone_type` that
// names no zone type, an `entity_type` that names no entity kind, or an
// `hour_mod` of 0 throws a settings::SettingsError naming the field.
Expected<std::vector<ZoneSpawnerRecord>> read_zone_spawner_config(const Config& config, std::string_view key);

// The start-up check of "zonespawner.records": the message of a record the
// server cannot run with, or nothing.
std::optional<std::string> check_zone_spawner_config(const Config& config);

}  // namespace velmoran::modules::zonespawner
