/*
 * Fills a GrowingComponent from the settings and uses that same reader as a start-up check, so
 * both accept exactly the same values. The reader reports a bad kind name by throwing; the check
 * catches the throw and returns its message, which the module's set-up step turns into a failure.
 */
#include "modules/grow/settings.h"

#include <algorithm>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"
#include "entities/creature_kinds.h"

namespace velmoran::modules::grow {

void read_spawner_config(GrowingComponent& component, std::string_view prefix, const Config& config) {
  const std::string base = settings::settings_key(prefix, ".spawner.");
  if (const auto name = config.get_string(base + "entity_type")) {
    const auto kind = entities::parse_entity_type(*name);
    if (!kind) throw settings::SettingsError(base + "entity_type", "names no entity kind \"" + *name + "\"");
    // Only a creature can take the young one's place (a spectator or a wall
    // would stand there without mind or body).
    if (!entities::is_creature_kind(*kind)) {
      throw settings::SettingsError(base + "entity_type", "names no creature kind \"" + *name + "\"");
    }
    // Assigned only after both tests pass, so a throw leaves the preset kind in place.
    component.entity_type = *kind;
  }
  settings::read_finite_value(config, base + "timeout", component.timer);
}

std::optional<std::string> check_growing_settings(const Config& config) {
  const auto sections = config.get_table_keys("entities");
  if (!sections) return std::nullopt;
  for (const std::string& section : *sections) {
    const auto kind = entities::parse_entity_type(section);
    // Sections that name no kind, or a kind outside kYoungKinds, are passed over without a fault.
    if (!kind || std::find(std::begin(kYoungKinds), std::end(kYoungKinds), *kind) == std::end(kYoungKinds)) continue;
    // Thrown away after the read: only whether the reader throws matters here.
    GrowingComponent scratch;
    try {
      read_spawner_config(scratch, "entities." + section, config);
    } catch (const settings::SettingsError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::grow
