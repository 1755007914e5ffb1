#include "modules/deathspawn/settings.h"

#include <limits>
#include <string>
#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "core/deserializeable/records.h"
#include "utils/log.h"

namespace velmoran::modules::deathspawn {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::deathspawn";

// A set without "chance" or "entities", an entry without "entity" or
// "count", or an entity name that names no kind would make the kind spawn
// something else than its settings say, so they stop the entity instead.
// Values of the wrong type only fail the list (read_entries).
void refuse_incomplete_sets(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr || !node->value.is_array()) return;
  std::size_t index = 0;
  for (const nlohmann::json& set : node->value) {
    const std::string where = "death spawn set " + std::to_string(index++);
    if (!set.is_object()) continue;
    for (const char* field : {"chance", "entities"}) {
      if (!set.contains(field)) throw settings::SettingsError(key, where + " is missing \"" + field + "\"");
    }
    const nlohmann::json& list = set.at("entities");
    if (!list.is_array()) continue;
    for (const nlohmann::json& entry : list) {
      if (!entry.is_object()) continue;
      for (const char* field : {"entity", "count"}) {
        if (!entry.contains(field)) throw settings::SettingsError(key, where + " has an entry without \"" + field + "\"");
      }
      const nlohmann::json& name = entry.at("entity");
      if (name.is_string() && !entities::parse_entity_type(name.get_ref<const std::string&>())) {
        throw settings::SettingsError(key, where + " names no entity kind \"" + name.get<std::string>() + "\"");
      }
    }
  }
}

Expected<std::vector<EntitySetEntry>> read_entries(const Config& config, std::string_view key) {
  auto sets = read_deserializeable_entities(config, key, entities::parse_entity_type);
  if (!sets) return fail(sets.error());
  std::vector<EntitySetEntry> entries;
  entries.reserve(sets->size());
  for (const auto& set : *sets) {
    if (set.chance < std::numeric_limits<std::int32_t>::min() || set.chance > std::numeric_limits<std::int32_t>::max()) {
      return fail("chance " + std::to_string(set.chance) + " is out of range");
    }
    EntitySetEntry entry;
    entry.chance = static_cast<std::int32_t>(set.chance);
    for (const auto& [kind, count] : set.entities) {
      if (count < 0 || static_cast<std::uint64_t>(count) > kMaxSpawnCount) {
        return fail("count " + std::to_string(count) + " is outside 0 ... " + std::to_string(kMaxSpawnCount));
      }
      entry.entities.push_back(EntityCount{kind, static_cast<std::uint64_t>(count)});
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void read_deathspawn_settings(DeathSpawnComponent& component, std::string_view prefix, const Config& config) {
  const std::string key = std::string(prefix) + ".deathspawn.death_entity_set";
  refuse_incomplete_sets(config, key);
  if (auto entries = read_entries(config, key)) {
    component.death_entity_set = std::move(*entries);
  } else if (config.contains(key)) {
    VLOG_WARN(kTarget, "{}: {}; this kind spawns nothing at its death", key, entries.error());
  }
  auto event = config.get_string(std::string(prefix) + ".deathspawn.death_entity_set_event");
  component.death_entity_set_event = event ? std::optional(std::move(*event)) : std::nullopt;
}

}  // namespace velmoran::modules::deathspawn
