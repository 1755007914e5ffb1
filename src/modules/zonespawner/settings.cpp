#include "modules/zonespawner/settings.h"

#include <array>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"
#include "modules/spawner/record_list.h"

namespace velmoran::modules::zonespawner {
namespace {

constexpr std::array<std::string_view, 7> kFields = {"zone_type", "hour_mod",        "entity_type", "player_distance",
                                                     "radius",    "necessary_count", "night_mode"};

}  // namespace

Expected<std::vector<ZoneSpawnerRecord>> read_zone_spawner_config(const Config& config, std::string_view key) {
  auto list = spawner::read_record_list(config, key, kFields);
  if (!list) return fail(list.error());
  std::vector<ZoneSpawnerRecord> records;
  records.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Config& element = (*list)[i];
    const auto zone_type = element.get_string("zone_type");
    const auto hour_mod = element.get_uint("hour_mod");
    const auto entity_type = element.get_string("entity_type");
    const auto player_distance = settings::get_i32(element, "player_distance");
    const auto radius = settings::get_finite_f32(element, "radius");
    const auto necessary_count = element.get_uint("necessary_count");
    const auto night_mode = element.get_bool("night_mode");
    std::string problem;
    auto note = [&](const auto& value) {
      if (!value && problem.empty()) problem = value.error();
    };
    note(zone_type);
    note(hour_mod);
    note(entity_type);
    note(player_distance);
    note(radius);
    note(necessary_count);
    note(night_mode);
    if (!problem.empty()) return fail(std::string(key) + "[" + std::to_string(i) + "]: " + problem);
    ZoneSpawnerRecord record;
    const auto zone = tiled::parse_zone_type(*zone_type);
    if (!zone) {
      throw settings::SettingsError(spawner::record_key(key, i, "zone_type"),
                                    "names no zone type \"" + *zone_type + "\"");
    }
    record.zone_type = *zone;
    if (*hour_mod == 0) {
      throw settings::SettingsError(spawner::record_key(key, i, "hour_mod"),
                                    "0 divides no hour: the record would never act");
    }
    record.hour_mod = *hour_mod;
    const auto kind = entities::parse_entity_type(*entity_type);
    if (!kind) {
      throw settings::SettingsError(spawner::record_key(key, i, "entity_type"),
                                    "names no entity kind \"" + *entity_type + "\"");
    }
    record.entity_type = *kind;
    record.player_distance = *player_distance;
    record.radius = *radius;
    record.necessary_count = *necessary_count;
    record.night_mode = *night_mode;
    records.push_back(record);
  }
  return records;
}

std::optional<std::string> check_zone_spawner_config(const Config& config) {
  try {
    (void)read_zone_spawner_config(config, kRecordsKey);
  } catch (const settings::SettingsError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::zonespawner
