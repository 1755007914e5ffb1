#include "modules/spawner/settings.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"
#include "modules/spawner/defaults.h"
#include "modules/spawner/levels.h"

namespace velmoran::modules::spawner {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A list taken whole: every element a whole number from 0 to 2147483647, as
// a level is a signed 32-bit number; a larger one makes the list unusable.
Expected<std::vector<std::uint32_t>> get_level_list(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return fail("not found: " + key);
  if (!node->value.is_array()) return fail("not a list: " + key);
  std::vector<std::uint32_t> out;
  out.reserve(node->value.size());
  for (const auto& element : node->value) {
    if (!element.is_number_integer()) return fail("not a whole number in " + key);
    const auto number = json_to_int(element);
    if (!number || *number < 0 || *number > std::numeric_limits<std::int32_t>::max()) {
      return fail("not a signed whole number of 32 bits in " + key);
    }
    out.push_back(static_cast<std::uint32_t>(*number));
  }
  return out;
}

// Whether `key` holds a list with a negative whole number in it.
bool holds_negative_number(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr || !node->value.is_array()) return false;
  return std::any_of(node->value.begin(), node->value.end(), [](const auto& element) {
    if (!element.is_number_integer()) return false;
    const auto number = json_to_int(element);
    return number && *number < 0;
  });
}

}  // namespace

Expected<SpawnMode> parse_spawn_mode(std::string_view text) {
  const std::string mode = lower(text);
  if (mode == "free") return SpawnMode::Free;
  if (mode == "invisible") return SpawnMode::Invisible;
  return fail("no match");
}

Expected<SpawnPositionMode> parse_spawn_position_mode(std::string_view text) {
  const std::string mode = lower(text);
  if (mode == "free") return SpawnPositionMode::Free;
  if (mode == "freenotimportant") return SpawnPositionMode::FreeNotImportant;
  if (mode == "locked") return SpawnPositionMode::Locked;
  if (mode == "lockednotimportant") return SpawnPositionMode::LockedNotImportant;
  return fail("no match");
}

void read_spawner_mode_settings(SpawnerComponent& component, std::string_view prefix, const Config& config,
                                CarriesLevels carries_levels) {
  const std::string base = settings::settings_key(prefix, ".spawner.");
  // A name that names no kind keeps the preset, as every value here that
  // cannot be read does.
  if (const auto text = config.get_string(base + "ty")) {
    if (const auto kind = entities::parse_entity_type(*text)) component.ty = *kind;
  }
  if (const auto timeout = settings::get_finite_f64(config, base + "timeout")) {
    component.timer = *timeout;
    component.timeout = *timeout;
  }
  if (const auto text = config.get_string(base + "mode")) {
    if (const auto mode = parse_spawn_mode(*text)) component.mode = *mode;
  }
  if (const auto text = config.get_string(base + "position_mode")) {
    if (const auto mode = parse_spawn_position_mode(*text)) component.position_mode = *mode;
  }
  settings::read_finite_value(config, base + "radius", component.radius);
  for (auto [suffix, list] : {std::pair{"level", &component.level}, std::pair{"level_chances", &component.level_chances}}) {
    const std::string key = base + suffix;
    if (auto read = get_level_list(config, key)) {
      *list = std::move(*read);
    } else if (carries_levels(component.ty) && holds_negative_number(config, key)) {
      // No level or weight can be negative: for a kind with levels such a
      // list is one no level can be drawn from, not a value of the wrong type.
      throw settings::SettingsError(key, "a negative entry: no level can be drawn");
    }
  }
}

std::optional<std::string> check_spawner_settings(const Config& config, CarriesLevels carries_levels) {
  const auto sections = config.get_table_keys("entities");
  if (!sections) return std::nullopt;
  for (const std::string& section : *sections) {
    const auto kind = entities::parse_entity_type(section);
    if (!kind) continue;
    auto component = preset_spawner_component(*kind);
    if (!component) continue;
    const std::string prefix = "entities." + section;
    try {
      read_spawner_mode_settings(*component, prefix, config, carries_levels);
      check_spawner_levels(*component, prefix, carries_levels);
    } catch (const settings::SettingsError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

void check_spawner_levels(const SpawnerComponent& component, std::string_view prefix, CarriesLevels carries_levels) {
  if (!carries_levels(component.ty)) return;  // its entities ignore both lists
  // A kind with levels needs a level to draw: two empty lists give none.
  if (component.level_chances.empty()) {
    throw settings::SettingsError(settings::settings_key(prefix, ".spawner.level_chances"),
                                  "no level chances for a kind with levels: no level can be drawn");
  }
  if (auto fault = level_lists_fault(component.level, component.level_chances)) {
    throw settings::SettingsError(settings::settings_key(prefix, ".spawner.level_chances"), *fault);
  }
}

}  // namespace velmoran::modules::spawner
