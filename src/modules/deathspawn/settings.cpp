/*
 * Reads the weighted spawn list and the optional event name of an entity kind. The list is first
 * built aside by read_entries, whose result tells a silent mismatch, an unusable number and a
 * complete list apart; only a complete list is moved into the component, so no half-read list ever
 * reaches it. The event name is handled on its own, whatever became of the list.
 */
#include "modules/deathspawn/settings.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "utils/log.h"

namespace velmoran::modules::deathspawn {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kTarget = "velmoran::modules::deathspawn";

// Objects and arrays give nothing here; only scalar values are passed on to json_to_int.
std::optional<std::int64_t> whole_number(const Json& value) {
  return value.is_structured() ? std::nullopt : json_to_int(value);
}

// Why a list that has the right shape cannot be taken: logged, the builder's
// entries stay.
struct Unusable {
  std::string reason;
};

// The entries at `key`, or nothing when the value has the wrong shape or
// type (kept silently), or why the entries are unusable. A table without
// "chance", "entities", "entity" or "count", or a kind name that names no
// kind, throws: the section cannot be run with.
std::variant<std::monostate, Unusable, std::vector<EntitySetEntry>> read_entries(const Config& config,
                                                                                 const std::string& key) {
  const ConfigNode* node = config.node(key);
  // An empty array passes this test and gives an empty list, which replaces the entries already
  // there.
  if (node == nullptr || !node->value.is_array()) return std::monostate{};
  std::vector<EntitySetEntry> entries;
  entries.reserve(node->value.size());
  for (const Json& table : node->value) {
    if (!table.is_object()) return std::monostate{};
    // Presence is checked before either value is used, because indexing a const Json object with a
    // key it lacks is undefined.
    for (const char* field : {"chance", "entities"}) {
      if (!table.contains(field)) {
        throw settings::SettingsError(key, table.dump() + " is missing \"" + field + "\" field");
      }
    }
    const auto chance = whole_number(table["chance"]);
    const Json& list = table["entities"];
    if (!chance || !list.is_array()) return std::monostate{};
    // Checked while still 64 bits wide, so the narrowing below cannot change the value. Negative
    // chances are accepted.
    if (*chance < std::numeric_limits<std::int32_t>::min() || *chance > std::numeric_limits<std::int32_t>::max()) {
      return Unusable{"chance " + std::to_string(*chance) + " is out of range"};
    }
    EntitySetEntry entry;
    entry.chance = static_cast<std::int32_t>(*chance);
    for (const Json& spawn : list) {
      if (!spawn.is_object()) return std::monostate{};
      for (const char* field : {"entity", "count"}) {
        if (!spawn.contains(field)) {
          throw settings::SettingsError(key, spawn.dump() + " is missing \"" + field + "\" field");
        }
      }
      const Json& name = spawn["entity"];
      const auto count = whole_number(spawn["count"]);
      if (!name.is_string() || !count) return std::monostate{};
      const auto kind = entities::parse_entity_type(name.get_ref<const std::string&>());
      // The name is resolved before the count's range is checked, so an unknown kind throws even
      // when its count is out of range too.
      if (!kind) throw settings::SettingsError(key, "\"" + name.get<std::string>() + "\" names no entity kind");
      // The sign is tested before the cast to unsigned. Both ends are allowed: 0 and 1000 pass, -1
      // and 1001 do not.
      if (*count < 0 || static_cast<std::uint64_t>(*count) > kMaxSpawnCount) {
        return Unusable{"count " + std::to_string(*count) + " is outside 0 ... " + std::to_string(kMaxSpawnCount)};
      }
      entry.entities.push_back(EntityCount{*kind, static_cast<std::uint64_t>(*count)});
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void read_deathspawn_settings(DeathSpawnComponent& component, std::string_view prefix, const Config& config) {
  const std::string key = std::string(prefix) + ".deathspawn.death_entity_set";
  auto read = read_entries(config, key);
  if (auto* entries = std::get_if<std::vector<EntitySetEntry>>(&read)) {
    component.death_entity_set = std::move(*entries);
  } else if (const auto* unusable = std::get_if<Unusable>(&read)) {
    VLOG_WARN(kTarget, "{}: {}; this kind spawns nothing at its death", key, unusable->reason);
  }
  auto event = config.get_string(std::string(prefix) + ".deathspawn.death_entity_set_event");
  // Assigned in every case, so a name set earlier is cleared when the setting is missing.
  component.death_entity_set_event = event ? std::optional(std::move(*event)) : std::nullopt;
}

}  // namespace velmoran::modules::deathspawn
