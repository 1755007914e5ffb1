#include "modules/evententityspawner/settings.h"

#include <array>
#include <string_view>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"
#include "modules/spawner/record_list.h"

namespace velmoran::modules::evententityspawner {
namespace {

constexpr std::string_view kGroupsKey = "eventspawners.groups";
constexpr std::array<std::string_view, 5> kFields = {"limit", "timeout", "count", "event", "entity"};

std::optional<std::vector<EventSpawnerGroup>> read_groups(const Config& config) {
  auto list = spawner::read_record_list(config, kGroupsKey, kFields);
  if (!list) return std::nullopt;
  std::vector<EventSpawnerGroup> groups;
  groups.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Config& element = (*list)[i];
    const auto limit = element.get_uint("limit");
    const auto timeout = settings::get_finite_f32(element, "timeout");
    const auto count = element.get_uint("count");
    const auto event = element.get_string("event");
    const auto entity = element.get_string("entity");
    if (!limit || !timeout || !count || !event || !entity) return std::nullopt;
    const auto kind = entities::parse_entity_type(*entity);
    if (!kind) {
      throw settings::SettingsError(spawner::record_key(kGroupsKey, i, "entity"),
                                    "names no entity kind \"" + *entity + "\"");
    }
    groups.push_back({*limit, *timeout, *count, *event, *kind});
  }
  return groups;
}

}  // namespace

EventSpawnersConfig read_eventspawners_config(const Config& config) {
  EventSpawnersConfig out;
  settings::read_finite_value(config, "eventspawners.timeout", out.timer);
  settings::read_finite_value(config, "eventspawners.timeout", out.timeout);
  if (const auto distance = settings::get_i32(config, "eventspawners.distance_to_player")) {
    out.distance_to_player = *distance;
  }
  if (auto groups = read_groups(config)) out.groups = std::move(*groups);
  return out;
}

std::optional<std::string> check_eventspawners_config(const Config& config) {
  try {
    (void)read_eventspawners_config(config);
  } catch (const settings::SettingsError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::evententityspawner
