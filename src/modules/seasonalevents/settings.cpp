#include "modules/seasonalevents/settings.h"


#include <string_view>

#include "core/argconfig/finite_settings.h"
#include "entities/kind_settings.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::seasonalevents {
namespace {

// A list of kind names taken whole: a missing key or a value that is no list
// of texts keeps `out`; a name that is no kind stops.
void read_kind_list(const Config& config, const std::string& key, std::vector<entities::EntityType>& out) {
  if (auto kinds = entities::read_entity_kind_list(config, key)) out = std::move(*kinds);
}

void read_common(const Config& config, const std::string& base, HuntSettings& out) {
  settings::read_finite_value(config, base + "timeout", out.timeout);
  read_kind_list(config, base + "target_types", out.target_types);
  settings::read_finite_value(config, base + "area_radius", out.area_radius);
}

}  // namespace

HuntSettings read_easter_config(const Config& config) {
  HuntSettings out;
  read_common(config, "events.easter.", out);
  read_kind_list(config, "events.easter.spawn_types", out.prizes);
  return out;
}

HuntSettings read_treasurehunt_config(const Config& config) {
  HuntSettings out;
  read_common(config, "events.treasurehunt.", out);
  if (const auto name = config.get_string("events.treasurehunt.spawn_type")) {
    if (const auto kind = entities::parse_entity_type(*name)) out.prizes = {*kind};
  }
  return out;
}

HuntSettings settings_or_defaults(HuntSettings (*read)(const Config&), const Config& config) {
  try {
    return read(config);
  } catch (const settings::SettingsError&) {
    return {};
  }
}

std::optional<std::string> check_hunt_settings(const Config& config, std::vector<std::string>& warnings) {
  try {
    if (read_easter_config(config).prizes.empty()) {
      warnings.emplace_back("Easter hunt has no prize kind (events.easter.spawn_types is missing or empty): "
                            "it marks no carrier");
    }
    if (read_treasurehunt_config(config).prizes.empty()) {
      const auto name = config.get_string("events.treasurehunt.spawn_type");
      warnings.push_back(name ? "Treasure hunt has no prize kind (events.treasurehunt.spawn_type \"" + *name +
                                    "\" names no entity kind): it marks no carrier"
                              : std::string("Treasure hunt has no prize kind (events.treasurehunt.spawn_type is "
                                            "missing or no text): it marks no carrier"));
    }
  } catch (const settings::SettingsError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::seasonalevents
