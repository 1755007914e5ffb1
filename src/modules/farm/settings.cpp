/*
 * Fills a farm's spawner from configuration and, at start-up, tries the same reader on each farm
 * section, so the check accepts exactly what the reader accepts. The reader signals a bad kind
 * name by throwing; the check turns the first such throw into a returned message.
 */
#include "modules/farm/settings.h"

#include <algorithm>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::farm {

void read_spawner_settings(FarmSpawnerComponent& component, std::string_view prefix, const Config& config) {
  const std::string base = settings::settings_key(prefix, ".spawner.");
  if (const auto names = settings::get_string_list(config, base + "entity_types")) {
    // Kinds gather in a local list, so a throw midway leaves the component's own list untouched. A
    // configured but empty list does replace the preset.
    std::vector<entities::EntityType> kinds;
    kinds.reserve(names->size());
    for (const std::string& name : *names) {
      const auto kind = entities::parse_entity_type(name);
      if (!kind) throw settings::SettingsError(base + "entity_types", "names no entity kind \"" + name + "\"");
      kinds.push_back(*kind);
    }
    component.entity_types = std::move(kinds);
  }
  settings::read_value(config, base + "count", component.count);
  settings::read_finite_value(config, base + "timeout", component.timeout);
  if (const auto capacity = settings::get_i32(config, base + "capacity")) {
    // A farm starts with its capacity unspent: 5 allows five spawns before the first cooldown.
    component.remaining = *capacity;
    component.capacity = *capacity;
  }
  if (const auto cooldown = settings::get_finite_f64(config, base + "cooldown")) {
    component.cooldown_timer = *cooldown;
    component.cooldown = *cooldown;
  }
}

std::optional<std::string> check_farm_settings(const Config& config) {
  const auto sections = config.get_table_keys("entities");
  if (!sections) return std::nullopt;
  for (const std::string& section : *sections) {
    const auto kind = entities::parse_entity_type(section);
    // The null test must come first, since the search dereferences `kind`.
    if (!kind || std::find(std::begin(kFarmKinds), std::end(kFarmKinds), *kind) == std::end(kFarmKinds)) continue;
    FarmSpawnerComponent scratch;
    try {
      read_spawner_settings(scratch, "entities." + section, config);
    } catch (const settings::SettingsError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::farm
